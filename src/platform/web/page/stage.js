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
    function endShow() { if (qv.state === 'show') events.push(pageEvent.keyDown); }
    // Keys that end the show: any key alone or with Shift, as on the desktop. A modifier
    // alone, and a combination with Ctrl, Alt or Meta (Ctrl+T, Ctrl+Tab, Alt+Tab, the
    // browser's and the system's shortcuts), leave it running and go to the browser as they
    // are. AltGr (Ctrl+Alt on Windows) makes characters: those end it.
    var modifierKeys = ['Control', 'Alt', 'AltGraph', 'Shift', 'Meta', 'OS', 'Super', 'Hyper', 'Fn', 'FnLock',
                        'CapsLock', 'NumLock', 'ScrollLock', 'Symbol', 'SymbolLock'];
    page.keyEndsShow = function (e) {
        if (modifierKeys.indexOf(e.key) >= 0) return false;
        var altGraph = e.getModifierState && e.getModifierState('AltGraph');
        return !((e.ctrlKey || e.altKey || e.metaKey) && !altGraph);
    };
    // The error box holds the show's keys back while it is up: it takes this one away.
    page.onKeyDown = function (e) {
        // Escape may never arrive in full screen, where the browser keeps it for leaving
        // full screen: leaving it ends the show (below).
        if (!page.keyEndsShow(e)) return;
        events.push(pageEvent.keyDown);
        e.preventDefault();
    };
    // A click or a tap on the stage ends the show as a key does. The click, the last event of
    // a tap, so that nothing of the tap is left over for the page under the finger when the
    // show has gone. While the sound's prompt is up (audio.js), a tap or click only turns the
    // sound on: page.audio.takesGesture says so at the pointerdown.
    var pointerForSound = false;
    function onStagePointerDown(e) {
        pointerForSound = !!(page.audio && page.audio.takesGesture && page.audio.takesGesture());
    }
    function onStageClick(e) {
        if (pointerForSound) { pointerForSound = false; return; }
        if (e.target.closest && e.target.closest('.qv-error')) return;
        e.preventDefault();
        endShow();
    }
    // Leaving full screen (Escape, the back gesture) ends a show that runs in full screen,
    // as Escape does on the desktop; the browser gives the page no Escape there. Full screen
    // that ends because the user went elsewhere (Ctrl+T, another tab or window) leaves the
    // show running, in the page: once the page has been hidden or lost the focus in full
    // screen, the end of full screen that follows is not the user's leaving it (a hidden
    // page hears of it only when it is seen again, however late). Back in the page and
    // still in full screen a while later, leaving it ends the show again.
    var wasFullscreen = false, wentAway = false, backTimer = 0;
    // In full screen as the page last heard (the browser may have ended it already, the event
    // still to come).
    function onAway() {
        if (wasFullscreen) wentAway = true;
    }
    function onBack() {
        clearTimeout(backTimer);
        backTimer = setTimeout(function () { if (document.fullscreenElement) wentAway = false; }, 3000);
    }
    function onVisibilityChange() {
        if (document.visibilityState === 'visible') onBack(); else onAway();
    }
    function onFullscreenChange() {
        if (document.fullscreenElement) { wasFullscreen = true; wentAway = false; return; }
        if (!wasFullscreen || !$('qv-canvas')) return;
        wasFullscreen = false;
        var away = wentAway || document.visibilityState !== 'visible' || !document.hasFocus();
        wentAway = false;
        if (!away) endShow();
    }
    window.addEventListener('blur', onAway);
    window.addEventListener('focus', onBack);
    document.addEventListener('visibilitychange', onVisibilityChange);
    function onPageHide() { events.push(pageEvent.closeRequested); }

    qv.openCanvas = function (fullscreen, width, height) {
        qv.clockFrame = 0;
        var canvas = document.createElement('canvas');
        canvas.id = 'qv-canvas';
        // The drawing buffer's size is fitCanvas's; the show still draws a picture of the
        // chosen size (web_platform.cpp scales gl11's viewport to the buffer).
        canvas.width = width;
        canvas.height = height;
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
        var stage = $('qv-stage');
        stage.addEventListener('pointerdown', onStagePointerDown);
        stage.addEventListener('click', onStageClick);
        wasFullscreen = !!document.fullscreenElement;
        document.addEventListener('fullscreenchange', onFullscreenChange);
        canvas.focus();
        return 1;
    };

    // The picture at its chosen size in CSS pixels, scaled down (keeping its shape) when the
    // view is smaller; in full screen scaled to fill the screen, keeping its shape.
    // The drawing buffer has the screen's density (device pixels per CSS pixel), so the
    // picture is as sharp as the screen, but never more pixels than the canvas covers on
    // the screen: a picture scaled down to fit a phone is drawn at the size it is shown
    // (800 x 600 at density 3 in a 390 px wide view: 1170 x 878, not 2400 x 1800).
    // Worked out again whenever the view changes (a rotation, a resize, full screen).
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
        var density = window.devicePixelRatio > 1 ? window.devicePixelRatio : 1;
        var k = density * Math.min(1, scale > 0 ? scale : 1);
        var bw = Math.max(1, Math.round(w * k)), bh = Math.max(1, Math.round(h * k));
        // A new size clears the buffer: only when it changes.
        if (canvas.width !== bw || canvas.height !== bh) {
            canvas.width = bw;
            canvas.height = bh;
        }
        // Enlarged, the picture keeps its pixels square and sharp; made smaller, it is
        // smoothed rather than losing whole rows.
        canvas.style.imageRendering = w * scale * density > canvas.width ? 'pixelated' : 'auto';
    }
    window.addEventListener('resize', fitCanvas);
    window.addEventListener('orientationchange', fitCanvas);
    document.addEventListener('fullscreenchange', fitCanvas);
    // The density alone may change too (a window moved to another screen, the page zoomed).
    (function watchDensity() {
        if (!window.matchMedia) return;
        var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
        var again = function () { query.removeEventListener('change', again); fitCanvas(); watchDensity(); };
        if (query.addEventListener) query.addEventListener('change', again);
    })();

    qv.closeCanvas = function () {
        window.removeEventListener('keydown', page.onKeyDown, true);
        window.removeEventListener('pagehide', onPageHide);
        var stage = $('qv-stage');
        stage.removeEventListener('pointerdown', onStagePointerDown);
        stage.removeEventListener('click', onStageClick);
        document.removeEventListener('fullscreenchange', onFullscreenChange);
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
