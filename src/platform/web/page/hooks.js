// The page side of the web backend (web_platform.cpp), in pieces linked in front of the
// program's own JavaScript in this order (page/assemble.cmake): the numbers both sides use and
// the worklet's source, made by the build as qvPage; the address hooks and QV, the object the
// program calls (this file); the settings form; the canvas; the error box; the sound.
// What the pieces share goes through qvPage, the page's own, and QV, the program's.

// Test hooks read from the address, e.g. ?clock=60&size=320x240&yield=fast&grab=316&skip=7
//  clock=F    the show's clock moves 1000/F ms a frame instead of following the wall;
//  size=WxH   the picture size, whatever the form says;
//  yield=fast the next frame as soon as the browser has run its events (no frame rate);
//  grab=N,..  keeps the picture of the frames that a run at clock F presents N-th, as
//             PNG data in QV.grabs[N];
//  skip=S     from frame S on, the clock leaps a second a frame while the next grab is
//             more than half a second away (the trails fade in a few frames, and no
//             scene keeps anything from one frame to the next);
//  audiotap=T the first T seconds handed to Web Audio, in QV.audioTap;
//  audiolose=T,MS  at T seconds into the song the worklet lets MS milliseconds of render
//             quanta go by unseen: a device that loses time (music-worklet.js).
/* exported QV -- the program's EM_JS calls and the tests use it */
var QV = (function () {
    'use strict';

    function readHooks() {
        var q = new URLSearchParams(location.search);
        var hooks = { fps: 0, width: 0, height: 0, fast: false, grab: {}, grabList: [], skipFrom: 0,
                      audioTapSeconds: 0, audioLoseAt: -1, audioLoseMs: 0 };
        var fps = parseFloat(q.get('clock') || '');
        if (fps > 0) hooks.fps = fps;
        var size = /^(\d+)x(\d+)$/.exec(q.get('size') || '');
        if (size) {
            hooks.width = parseInt(size[1], 10);
            hooks.height = parseInt(size[2], 10);
        }
        hooks.fast = q.get('yield') === 'fast';
        (q.get('grab') || '').split(',').forEach(function (n) {
            if (/^\d+$/.test(n)) {
                hooks.grab[parseInt(n, 10)] = true;
                hooks.grabList.push(parseInt(n, 10));
            }
        });
        hooks.grabList.sort(function (a, b) { return a - b; });
        var skip = parseInt(q.get('skip') || '', 10);
        if (skip > 0) hooks.skipFrom = skip;
        var tap = parseFloat(q.get('audiotap') || '');
        if (tap > 0) hooks.audioTapSeconds = tap;
        var lose = /^(\d+(?:\.\d+)?),(\d+)$/.exec(q.get('audiolose') || '');
        if (lose) {
            hooks.audioLoseAt = parseFloat(lose[1]);
            hooks.audioLoseMs = parseInt(lose[2], 10);
        }
        return hooks;
    }

    // The helpers every piece uses.
    qvPage.$ = function (id) { return document.getElementById(id); };
    qvPage.status = function (text) { var s = qvPage.$('qv-status'); if (s) s.textContent = text; };

    return {
        hooks: readHooks(),
        state: 'loading',   // dialog, show, ended, cancelled, error
        framesPresented: 0,
        clockFrame: 0,      // frames of the test clock since the canvas opened
        grabs: {},
        audioTap: null,     // Int16Array of the first seconds handed to Web Audio
        lastError: '',      // the browser's reason for the failure just reported
        contextLost: false, // the canvas's WebGL context has been lost
    };
})();
