# The song must come out byte for byte the same everywhere: no fused multiply-adds.
target_compile_options(qorvelint-assetgen-song PRIVATE -ffp-contract=off)
