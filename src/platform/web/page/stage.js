// The canvas: the show's window in the page, its keys, and the pace of its frames.
(function (qv, page) {
    'use strict';
    var $ = page.$;
    var pageEvent = page.constants.pageEvent;

    page.requestFullscreen = function () {
        var stage = $('qv-stage');
        if (!stage.requestFullscreen) return;
        stage.requestFullscreen().catch(function () { /* stays a canvas in the page */ });
    };

    var events = [];
    // The error box holds the show's keys back while it is up: it takes this one away.
    page.onKeyDown = function (e) {
        // Any key ends the show; keys that the browser or system keep for themselves
        // (Alt combinations, and Escape leaving full screen) may never arrive.
        events.push(pageEvent.keyDown);
        if (!e.ctrlKey && !e.metaKey) e.preventDefault();
    };
    function onPageHide() { events.push(pageEvent.closeRequested); }

    qv.openCanvas = function (fullscreen, width, height) {
        qv.clockFrame = 0;
        var canvas = document.createElement('canvas');
        canvas.id = 'qv-canvas';
        // On a screen with more device pixels than CSS pixels the drawing buffer has the
        // screen's density, so the picture is as sharp as the screen; the show still draws
        // a picture of the chosen size (web_platform.cpp scales gl11's viewport).
        var density = window.devicePixelRatio > 1 ? window.devicePixelRatio : 1;
        canvas.width = Math.round(width * density);
        canvas.height = Math.round(height * density);
        canvas.qvPictureSize = [width, height];
        canvas.tabIndex = 0;
        canvas.className = 'qv-canvas';
        // A lost WebGL context (a graphics driver reset, too many pages using WebGL) ends
        // the show at its next frame with a message (web_platform.cpp).
        qv.contextLost = false;
        canvas.addEventListener('webglcontextlost', function () { qv.contextLost = true; });
        $('qv-stage').appendChild(canvas);
        $('qv-stage').classList.add('qv-running');
        fitCanvas();
        window.addEventListener('keydown', page.onKeyDown, true);
        window.addEventListener('pagehide', onPageHide);
        canvas.focus();
        return 1;
    };

    // The picture at its chosen size in CSS pixels, scaled down (keeping its shape) when the
    // view is smaller; in full screen scaled to fill the screen, keeping its shape.
    function fitCanvas() {
        var canvas = $('qv-canvas');
        if (!canvas) return;
        var stage = $('qv-stage');
        var w = canvas.qvPictureSize[0], h = canvas.qvPictureSize[1];
        // Measured without the picture, whose old size may have given the stage scroll bars.
        canvas.style.width = canvas.style.height = '0';
        var fit = Math.min(stage.clientWidth / w, stage.clientHeight / h);
        var scale = document.fullscreenElement ? fit : Math.min(1, fit);
        canvas.style.width = w * scale + 'px';
        canvas.style.height = h * scale + 'px';
        // Enlarged, the picture keeps its pixels square and sharp; made smaller, it is
        // smoothed rather than losing whole rows.
        canvas.style.imageRendering = w * scale * (window.devicePixelRatio || 1) > canvas.width ? 'pixelated' : 'auto';
    }
    window.addEventListener('resize', fitCanvas);
    document.addEventListener('fullscreenchange', fitCanvas);

    qv.closeCanvas = function () {
        window.removeEventListener('keydown', page.onKeyDown, true);
        window.removeEventListener('pagehide', onPageHide);
        if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(function () {});
        var canvas = $('qv-canvas');
        if (canvas) canvas.remove();
        $('qv-stage').classList.remove('qv-running');
        qv.state = 'ended';
        page.status('The show has ended.');
        var again = $('qv-again');
        if (again) again.hidden = false;
    };

    qv.takeEvent = function () { return events.length ? events.shift() : pageEvent.none; };

    var channel = new MessageChannel();
    var channelWaiters = [];
    channel.port1.onmessage = function () { var w = channelWaiters.shift(); if (w) w(); };
    function soon(fn) { channelWaiters.push(fn); channel.port2.postMessage(0); }

    qv.clockTicks = function () {
        return Math.round(qv.clockFrame * 1000 / qv.hooks.fps);
    };

    qv.yieldFrame = function (frame, wakeUp) {
        qv.framesPresented = frame;
        var hooks = qv.hooks;
        if (hooks.fps > 0) {
            var presented = qv.clockFrame + 1;
            if (hooks.grab[presented]) qv.grabs[presented] = $('qv-canvas').toDataURL('image/png');
            var step = 1;
            if (hooks.skipFrom > 0 && presented >= hooks.skipFrom) {
                var next = hooks.grabList.find(function (g) { return g > presented; });
                var room = next === undefined ? 0 : next - presented - Math.round(hooks.fps / 2);
                step = Math.max(1, Math.min(Math.round(hooks.fps), room));
            }
            qv.clockFrame += step;
        }
        if (hooks.fast) soon(wakeUp); else requestAnimationFrame(function () { wakeUp(); });
    };
})(QV, qvPage);
