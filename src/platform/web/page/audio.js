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
            try {
                audio.context = new AudioContext({ sampleRate: 44100, latencyHint: 'playback' });
                audio.context.resume();
            } catch (e) {
                audio.context = null;
            }
        },
    };
    qv.audioFramesHanded = 0;   // frames of the song the worklet has handed to Web Audio (or passed over)
    qv.audioStartedAt = 0;      // performance.now() when the song was asked to start

    qv.audioOpen = function (rate, wakeUp) {
        audio.prepare();
        var ctx = audio.context;
        if (!ctx || ctx.sampleRate !== rate || !ctx.audioWorklet) {
            qv.lastError = !ctx ? 'This browser gives the page no Web Audio.'
                : ctx.sampleRate !== rate ? 'Web Audio will not play at ' + rate + ' Hz.'
                : 'Web Audio worklets need a secure page (https or localhost).';
            wakeUp(0);
            return;
        }
        var fail = function (why) {
            qv.lastError = 'Web Audio would not load the player: ' + why;
            wakeUp(0);
        };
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
            // suspended context). The show's clock runs on meanwhile: the music passes over
            // what it missed, so that it is where the picture is when it plays again.
            var stoppedAt = 0;
            ctx.onstatechange = function () {
                if (ctx.state !== 'running') {
                    if (!stoppedAt) stoppedAt = performance.now();
                    return;
                }
                if (stoppedAt && audio.node === node)
                    node.port.postMessage({ type: 'skip', frames: Math.round((performance.now() - stoppedAt) / 1000 * ctx.sampleRate) });
                stoppedAt = 0;
            };
        }, function (e) { fail(e.message || String(e)); });
    };

    // The song's bytes go to the worklet, whose player starts it from the top at once.
    qv.audioStartSong = function (ptr, bytes) {
        if (!audio.node) return;
        var song = HEAPU8.slice(ptr, ptr + bytes).buffer;
        var tapFrames = Math.round(qv.hooks.audioTapSeconds * audio.context.sampleRate);
        qv.audioFramesHanded = 0;
        qv.audioStartedAt = performance.now();
        audio.node.port.postMessage({ type: 'start', song: song, rate: audio.context.sampleRate, tapFrames: tapFrames },
                                    [song]);
    };

    qv.audioReset = function () {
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
