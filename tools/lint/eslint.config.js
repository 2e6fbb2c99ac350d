// ESLint's settings for the project's JavaScript; scripts/format --check runs it from the
// root of the tree, so the paths below are the tree's.
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

// On top of the recommended set: unused locals and loose comparisons.
const rules = {
    // Unused locals; a callback's unused parameters or a catch's error are its signature's.
    'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
    eqeqeq: ['error', 'smart'],
};

module.exports = [
    { ignores: ['build*/**', '**/node_modules/**', 'dist/**', 'obj-*/**'] },
    js.configs.recommended,
    {
        // The page logic, linked in front of the program's JavaScript (emcc --pre-js): a
        // browser page's script that shares its scope with emscripten's Module.
        files: ['src/platform/web/page.js'],
        languageOptions: {
            ecmaVersion: 2020,
            sourceType: 'script',
            // HEAPU8: emscripten's view of the program's memory, in the same scope.
            globals: { ...globals.browser, Module: 'readonly', HEAPU8: 'readonly' },
        },
        rules,
    },
    {
        // The browser tests and benchmark: Node scripts.
        files: ['tests/web/**/*.js', 'tools/lint/**/*.js'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'commonjs',
            globals: { ...globals.node },
        },
        rules,
    },
];
