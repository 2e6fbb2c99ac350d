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
        // The page's pieces, assembled by the build into one script linked in front of the
        // program's JavaScript (emcc --pre-js): browser page scripts that share their scope
        // with emscripten's Module. qvPage (the build's numbers and worklet, then the pieces'
        // shared helpers) and QV (the program's object, made by hooks.js) are all they share.
        files: ['src/platform/web/page/*.js'],
        ignores: ['src/platform/web/page/music-worklet.js'],
        languageOptions: {
            ecmaVersion: 2020,
            sourceType: 'script',
            // HEAPU8: emscripten's view of the program's memory, in the same scope.
            globals: { ...globals.browser, Module: 'readonly', HEAPU8: 'readonly', qvPage: 'readonly', QV: 'readonly' },
        },
        rules,
    },
    {
        // hooks.js makes QV.
        files: ['src/platform/web/page/hooks.js'],
        languageOptions: { globals: { QV: 'off' } },
    },
    {
        // The audio worklet, run by Web Audio in an AudioWorkletGlobalScope (no window, no
        // document): a script of its own, which the build puts into the page as a string.
        files: ['src/platform/web/page/music-worklet.js'],
        languageOptions: {
            ecmaVersion: 2020,
            sourceType: 'script',
            globals: {
                AudioWorkletProcessor: 'readonly',
                registerProcessor: 'readonly',
                sampleRate: 'readonly',
                currentTime: 'readonly',
                currentFrame: 'readonly',
                WebAssembly: 'readonly',
                console: 'readonly',
            },
        },
        rules,
    },
    {
        // The browser tests and benchmark, and the capture's colour check in Chromium: Node scripts.
        files: ['tests/web/**/*.js', 'tests/capture/**/*.js', 'tools/lint/**/*.js'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'commonjs',
            globals: { ...globals.node },
        },
        rules,
    },
];
