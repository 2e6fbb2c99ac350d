// The sound. The music is rendered on the audio thread: the worklet (music-worklet.js, put
// into the page script by the build as qvPage.workletSource) runs the player's own small
// WebAssembly module (qorvelint-music.wasm) and asks it for a block whenever Web Audio
// wants more sound. Nothing on the main thread feeds it, so a long task or a hidden
// tab neither starves it nor makes it repeat old sound: the music goes on with the
// wall clock, as the show's clock does. The worklet counts the frames it has handed
// to Web Audio (QV.audioFramesHanded) and, as a test hook, keeps the first seconds.
(function (qv, page) {
    'use strict';

    // The form prepares the context at "&Oki", the user's gesture.
    var audio = page.audio = {
        context: null,
        node: null,
        prepare: function () {
            if (audio.context) return;
            if (typeof AudioContext !== 'function') return;
            try {
                audio.context = new AudioContext({ sampleRate: 44100, latencyHint: 'playback' });
                audio.context.resume().catch(function () { /* the prompt asks for a gesture */ });
            } catch (e) {
                // The browser has Web Audio but no sound device for it.
                audio.context = null;
                audio.failure = 'Web Audio could not open a sound device: ' + (e.message || String(e));
            }
        },
        failure: '',
        prompt: null,
        // True while the prompt asks for a tap or click: that gesture only turns the sound on
        // (stage.js then lets the show run on).
        takesGesture: function () { return audio.prompt !== null; },
    };
    qv.audioFramesHanded = 0;   // frames of the song the worklet has handed to Web Audio (or passed over)
    qv.audioFramesSkipped = 0;  // of which passed over, the device having not played them
    qv.audioFramesHeld = 0;     // frames of silence handed while the music waited for the clock
    qv.audioStartedAt = 0;      // performance.now() when the song was asked to start

    qv.audioOpen = function (rate, wakeUp) {
        audio.prepare();
        var ctx = audio.context;
        if (!ctx || ctx.sampleRate !== rate || !ctx.audioWorklet) {
            qv.lastError = !ctx ? (audio.failure || 'This browser gives the page no Web Audio.')
                : ctx.sampleRate !== rate ? 'Web Audio will not play at ' + rate + ' Hz.'
                : 'Web Audio worklets need a secure page (https or localhost).';
            wakeUp(0);
            return;
        }
        var fail = function (why) {
            qv.lastError = 'Web Audio would not load the player: ' + why;
            wakeUp(0);
        };
        // A context the browser lets run (its autoplay policy says so, where it can tell) but
        // that does not start has no sound device behind it (Firefox with no sound server):
        // that is the sound card's error, as on the desktop, not a prompt for a gesture.
        if (ctx.state !== 'running' && autoplayAllowed(ctx)) {
            var waited = setTimeout(function () {
                ctx.removeEventListener('statechange', started);
                qv.lastError = 'Web Audio could not start a sound device (the context stayed ' + ctx.state + ').';
                wakeUp(0);
            }, deviceStartMs);
            var started = function () {
                if (ctx.state !== 'running') return;
                clearTimeout(waited);
                ctx.removeEventListener('statechange', started);
                loadPlayer(ctx, wakeUp, fail);
            };
            ctx.addEventListener('statechange', started);
            return;
        }
        loadPlayer(ctx, wakeUp, fail);
    };

    // How long a context the browser lets run may take to start before the page says that
    // there is no sound device (a busy machine can take seconds to open one).
    var deviceStartMs = 8000;
    function autoplayAllowed(ctx) {
        try {
            return typeof navigator.getAutoplayPolicy === 'function' && navigator.getAutoplayPolicy(ctx) === 'allowed';
        } catch (e) {
            return false;
        }
    }

    function loadPlayer(ctx, wakeUp, fail) {
        var url = URL.createObjectURL(new Blob([page.workletSource], { type: 'text/javascript' }));
        var player = fetch('qorvelint-music.wasm').then(function (r) {
            if (!r.ok) throw new Error('qorvelint-music.wasm: ' + r.status + ' ' + r.statusText);
            return r.arrayBuffer();
        }).then(function (bytes) { return WebAssembly.compile(bytes); });
        Promise.all([ctx.audioWorklet.addModule(url), player]).then(function (done) {
            var node = new AudioWorkletNode(ctx, 'qv-player',
                { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
            node.port.onmessage = function (e) {
                var m = e.data;
                if (m.type === 'position') {
                    qv.audioFramesHanded = m.frames;
                    qv.audioFramesSkipped = m.skipped;
                    qv.audioFramesHeld = m.held;
                } else if (m.type === 'tap') {
                    qv.audioTap = new Int16Array(m.data);
                } else if (m.type === 'loaded') {
                    node.connect(ctx.destination);
                    audio.node = node;
                    wakeUp(1);
                } else if (m.type === 'failed') {
                    fail(m.reason);
                } else if (m.type === 'started' && !m.ok) {
                    // The program has read the same song: only memory can be lacking here.
                    console.error('qorvelint: the audio worklet could not start the song');
                }
            };
            node.port.postMessage({ type: 'load', module: done[1] });
            // A browser may stop the device for a while (a phone call, a locked screen, a
            // suspended context), or not start it until the user has made a gesture; a device
            // may lose time. The show's clock runs on meanwhile: the worklet passes over what
            // the music missed (music-worklet.js, keepTime), so that it is where the picture
            // is when it plays again. A context that is not running is asked to, at every
            // gesture, and said so over the show after a moment.
            ctx.onstatechange = watchState;
        }, function (e) { fail(e.message || String(e)); });
    }

    // The song's bytes go to the worklet, whose player starts it from the top at once.
    qv.audioStartSong = function (ptr, bytes) {
        if (!audio.node) return;
        var song = HEAPU8.slice(ptr, ptr + bytes).buffer;
        var rate = audio.context.sampleRate, hooks = qv.hooks;
        var tapFrames = Math.round(hooks.audioTapSeconds * rate);
        qv.audioFramesHanded = 0;
        qv.audioFramesSkipped = 0;
        qv.audioFramesHeld = 0;
        qv.audioStartedAt = performance.now();
        audio.node.port.postMessage({ type: 'start', song: song, rate: rate, tapFrames: tapFrames, wallStart: Date.now(),
                                      loseAt: hooks.audioLoseAt >= 0 ? Math.round(hooks.audioLoseAt * rate) : -1,
                                      loseFrames: Math.round(hooks.audioLoseMs / 1000 * rate) },
                                    [song]);
        playing = true;
        // A mouse's press is a gesture at once, a finger's only when it lifts.
        ['pointerdown', 'pointerup', 'keydown', 'touchend'].forEach(function (type) {
            window.addEventListener(type, onGesture, true);
        });
        watchState();
    };

    // The sound that would not start: the prompt, and the gestures that answer it. A context
    // made without a user gesture (autoplay blocked: the form's "Oki" clicked by a script, a
    // browser stricter than the form's gesture) stays suspended; so may one the browser
    // stopped. Every gesture asks it to run; while it does not, after half a second, the
    // prompt says what to do. While the prompt is up, a tap or click only turns the sound on
    // (the show runs on); a key still ends the show, as always.
    var playing = false, promptTimer = 0;
    function onGesture() {
        var ctx = audio.context;
        if (playing && ctx && ctx.state !== 'running' && ctx.state !== 'closed')
            ctx.resume().catch(function () {});
    }
    function watchState() {
        var ctx = audio.context;
        if (!playing || !ctx) return;
        if (ctx.state === 'running') {
            clearTimeout(promptTimer);
            promptTimer = 0;
            hidePrompt();
        } else if (!promptTimer && !audio.prompt) {
            promptTimer = setTimeout(function () {
                promptTimer = 0;
                if (playing && audio.context && audio.context.state !== 'running') showPrompt();
            }, 500);
        }
    }
    function showPrompt() {
        var stage = page.$('qv-stage');
        if (!stage || !page.$('qv-canvas')) return;
        var p = document.createElement('div');
        p.className = 'qv-sound-prompt';
        p.id = 'qv-sound-prompt';
        p.setAttribute('role', 'status');
        p.textContent = 'Tap or click to turn on the sound';
        stage.appendChild(p);
        audio.prompt = p;
    }
    function hidePrompt() {
        if (audio.prompt) audio.prompt.remove();
        audio.prompt = null;
    }
    function stopWatching() {
        playing = false;
        clearTimeout(promptTimer);
        promptTimer = 0;
        hidePrompt();
        ['pointerdown', 'pointerup', 'keydown', 'touchend'].forEach(function (type) {
            window.removeEventListener(type, onGesture, true);
        });
    }

    qv.audioReset = function () {
        stopWatching();
        if (audio.node) audio.node.port.postMessage({ type: 'stop' });
    };

    qv.audioClose = function () {
        qv.audioReset();
        if (audio.node) audio.node.disconnect();
        audio.node = null;
        if (audio.context) audio.context.close();
        audio.context = null;
    };
})(QV, qvPage);
