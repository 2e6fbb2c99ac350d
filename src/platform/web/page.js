// The page side of the web backend (web_platform.cpp): the settings form, the canvas, the
// keyboard, Web Audio and an error box. Linked in front of the program's own JavaScript.
var QV = (function () {
    'use strict';

    // Test hooks read from the address, e.g. ?clock=60&size=320x240&yield=fast&grab=316&skip=7
    //  clock=F    the show's clock moves 1000/F ms a frame instead of following the wall;
    //  size=WxH   the picture size, whatever the form says;
    //  yield=fast the next frame as soon as the browser has run its events (no frame rate);
    //  grab=N,..  keeps the picture of the frames that a run at clock F presents N-th, as
    //             PNG data in QV.grabs[N];
    //  skip=S     from frame S on, the clock leaps a second a frame while the next grab is
    //             more than half a second away (the trails fade in a few frames, and no
    //             scene keeps anything from one frame to the next);
    //  audiotap=T the first T seconds handed to Web Audio, in QV.audioTap.
    function readHooks() {
        var q = new URLSearchParams(location.search);
        var hooks = { fps: 0, width: 0, height: 0, fast: false, grab: {}, grabList: [], skipFrom: 0,
                      audioTapSeconds: 0 };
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
        return hooks;
    }

    var qv = {
        hooks: readHooks(),
        state: 'loading',   // dialog, show, ended, cancelled, error
        framesPresented: 0,
        clockFrame: 0,      // frames of the test clock since the canvas opened
        grabs: {},
        audioTap: null,     // Int16Array of the first seconds handed to Web Audio
        lastError: '',      // the browser's reason for the failure just reported
        contextLost: false, // the canvas's WebGL context has been lost
    };

    function $(id) { return document.getElementById(id); }
    function status(text) { var s = $('qv-status'); if (s) s.textContent = text; }

    // ---- settings form -------------------------------------------------------------
    var dialog = null;

    // "&Oki": the letter after & is the access key, shown underlined.
    function labelWithAccessKey(element, text) {
        var i = text.indexOf('&');
        if (i < 0 || i + 1 >= text.length) {
            element.appendChild(document.createTextNode(text));
            return;
        }
        element.appendChild(document.createTextNode(text.slice(0, i)));
        var u = document.createElement('u');
        u.textContent = text.charAt(i + 1);
        element.appendChild(u);
        element.appendChild(document.createTextNode(text.slice(i + 2)));
        element.accessKey = text.charAt(i + 1).toLowerCase();
    }

    function place(element, x, y, w, h) {
        element.style.position = 'absolute';
        element.style.left = x + 'px';
        element.style.top = y + 'px';
        element.style.width = w + 'px';
        element.style.height = h + 'px';
    }

    qv.dialogBegin = function (caption, w, h) {
        var box = document.createElement('div');
        box.id = 'qv-dialog';
        box.className = 'qv-dialog';
        box.setAttribute('role', 'dialog');
        box.setAttribute('aria-label', caption);
        var title = document.createElement('div');
        title.className = 'qv-caption';
        title.textContent = caption;
        var form = document.createElement('form');
        form.className = 'qv-body';
        form.style.position = 'relative';
        form.style.width = w + 'px';
        form.style.height = h + 'px';
        box.appendChild(title);
        box.appendChild(form);
        dialog = { box: box, form: form, list: null, fullscreen: null, sound: null, ok: null, cancel: null };
    };

    // Control classes and styles as in the control table (platform/settings_dialog.h).
    var classButton = 0, classStatic = 1, classList = 2;
    var idOk = 1, idCancel = 2, idFullscreen = 1002, idSound = 1003;

    qv.dialogControl = function (cls, id, text, x, y, w, h, style) {
        var element;
        if (cls === classButton && (style & 0xF) === 3) {
            // An automatic check box; the dialog starts with both boxes checked.
            element = document.createElement('label');
            element.className = 'qv-check';
            var input = document.createElement('input');
            input.type = 'checkbox';
            input.checked = true;
            input.id = 'qv-control-' + id;
            element.appendChild(input);
            labelWithAccessKey(element, text);
            if (id === idFullscreen) dialog.fullscreen = input;
            if (id === idSound) dialog.sound = input;
        } else if (cls === classButton) {
            element = document.createElement('button');
            element.type = id === idOk ? 'submit' : 'button';
            element.id = 'qv-control-' + id;
            labelWithAccessKey(element, text);
            if (id === idOk) dialog.ok = element;
            if (id === idCancel) dialog.cancel = element;
        } else if (cls === classStatic) {
            element = document.createElement('span');
            element.className = 'qv-static';
            element.textContent = text;
        } else if (cls === classList) {
            element = document.createElement('select');
            element.id = 'qv-control-' + id;
            element.size = 11;
            element.setAttribute('aria-label', 'Upplösning');
            dialog.list = element;
        } else {
            return;
        }
        place(element, x, y, w, h);
        dialog.form.appendChild(element);
    };

    qv.dialogListEntry = function (text, selected) {
        var option = document.createElement('option');
        option.textContent = text;
        option.value = String(dialog.list.options.length);
        dialog.list.appendChild(option);
        if (selected) dialog.list.selectedIndex = dialog.list.options.length - 1;
    };

    qv.dialogRun = function (wakeUp) {
        var d = dialog;
        var done = false;
        function finish(answer) {
            if (done) return;
            done = true;
            d.box.remove();
            document.removeEventListener('keydown', onKey, true);
            wakeUp(answer);
        }
        function ok() {
            var index = d.list.selectedIndex < 0 ? 0 : d.list.selectedIndex;
            var fullscreen = d.fullscreen.checked, sound = d.sound.checked;
            // "&Oki" is the user's gesture: the browser lets sound and full screen start
            // only from one.
            if (sound) audio.prepare();
            if (fullscreen) requestFullscreen();
            qv.state = 'show';
            finish(index | (fullscreen ? 0x100 : 0) | (sound ? 0x200 : 0));
        }
        function cancel() {
            qv.state = 'cancelled';
            status('Cancelled: no show.');
            finish(-1);
        }
        function onKey(e) {
            if (e.key === 'Enter') {
                e.preventDefault();
                if (document.activeElement === d.cancel) cancel(); else ok();
            } else if (e.key === 'Escape') {
                e.preventDefault();
                cancel();
            }
        }
        d.form.addEventListener('submit', function (e) { e.preventDefault(); ok(); });
        d.cancel.addEventListener('click', cancel);
        // A double click on a list entry only selects it.
        document.addEventListener('keydown', onKey, true);
        $('qv-stage').appendChild(d.box);
        qv.state = 'dialog';
        status('');
        d.ok.focus();
    };

    // ---- the canvas ------------------------------------------------------------------
    function requestFullscreen() {
        var stage = $('qv-stage');
        if (!stage.requestFullscreen) return;
        stage.requestFullscreen().catch(function () { /* stays a canvas in the page */ });
    }

    var events = [];
    function onKeyDown(e) {
        // Any key ends the show; keys that the browser or system keep for themselves
        // (Alt combinations, and Escape leaving full screen) may never arrive.
        events.push(1);
        if (!e.ctrlKey && !e.metaKey) e.preventDefault();
    }
    function onPageHide() { events.push(2); }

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
        window.addEventListener('keydown', onKeyDown, true);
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
        window.removeEventListener('keydown', onKeyDown, true);
        window.removeEventListener('pagehide', onPageHide);
        if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(function () {});
        var canvas = $('qv-canvas');
        if (canvas) canvas.remove();
        $('qv-stage').classList.remove('qv-running');
        qv.state = 'ended';
        status('The show has ended.');
        var again = $('qv-again');
        if (again) again.hidden = false;
    };

    qv.takeEvent = function () { return events.length ? events.shift() : 0; };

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

    // ---- error box ---------------------------------------------------------------------
    qv.errorBox = function (caption, text, wakeUp) {
        qv.state = 'error';
        var box = document.createElement('div');
        box.className = 'qv-dialog qv-error';
        box.setAttribute('role', 'alertdialog');
        var title = document.createElement('div');
        title.className = 'qv-caption';
        title.textContent = caption;
        var body = document.createElement('pre');
        body.textContent = text;
        var ok = document.createElement('button');
        ok.textContent = 'OK';
        // A modal box: the show's keys wait, Enter, Space or Escape close it.
        window.removeEventListener('keydown', onKeyDown, true);
        function close() {
            document.removeEventListener('keydown', onBoxKey, true);
            box.remove();
            wakeUp();
        }
        function onBoxKey(e) {
            if (e.key === 'Enter' || e.key === 'Escape' || e.key === ' ') {
                e.preventDefault();
                close();
            }
        }
        ok.addEventListener('click', close);
        document.addEventListener('keydown', onBoxKey, true);
        box.appendChild(title);
        box.appendChild(body);
        box.appendChild(ok);
        boxHost().appendChild(box);
        ok.focus();
    };

    // Full screen shows only the stage: a box anywhere else in the page would be hidden
    // behind it. The box goes where it can be seen, and moves when full screen begins or
    // ends (the request made at "Oki" may be granted only after the box has appeared).
    function boxHost() { return document.fullscreenElement || document.body; }
    document.addEventListener('fullscreenchange', function () {
        var host = boxHost();
        document.querySelectorAll('.qv-error').forEach(function (box) {
            if (box.parentNode === host) return;
            var focused = box.contains(document.activeElement);
            host.appendChild(box);
            if (focused || document.activeElement === document.body) box.querySelector('button').focus();
        });
    });

    // ---- sound ---------------------------------------------------------------------------
    // The music is rendered on the audio thread: the worklet runs the player's own small
    // WebAssembly module (qorvelint-music.wasm) and asks it for a block whenever Web Audio
    // wants more sound. Nothing on the main thread feeds it, so a long task or a hidden
    // tab neither starves it nor makes it repeat old sound: the music goes on with the
    // wall clock, as the show's clock does. The worklet counts the frames it has handed
    // to Web Audio (QV.audioFramesHanded) and, as a test hook, keeps the first seconds.
    var workletSource = [
        'class QvPlayer extends AudioWorkletProcessor {',
        '  constructor() {',
        '    super();',
        '    this.player = null; this.playing = false; this.frames = 0; this.skip = 0;',
        '    this.block = null; this.blockAt = 0; this.tap = null; this.tapAt = 0;',
        '    this.port.onmessage = (e) => this.onMessage(e.data);',
        '  }',
        '  onMessage(m) {',
        '    if (m.type === "load") {',
        '      // Whatever the module imports is answered with a function that does nothing:',
        '      // the player calls out for nothing but memory it grows itself.',
        '      const imports = {};',
        '      for (const i of WebAssembly.Module.imports(m.module)) {',
        '        if (i.kind !== "function") continue;',
        '        (imports[i.module] = imports[i.module] || {})[i.name] = () => 0;',
        '      }',
        '      WebAssembly.instantiate(m.module, imports).then((instance) => {',
        '        this.player = instance.exports;',
        '        if (this.player._initialize) this.player._initialize();',
        '        this.port.postMessage({type: "loaded"});',
        '      }, (err) => this.port.postMessage({type: "failed", reason: String(err)}));',
        '    } else if (m.type === "start" && this.player) {',
        '      const p = this.player, song = new Uint8Array(m.song);',
        '      const at = p.qvmSongBuffer(song.length);',
        '      if (at) new Uint8Array(p.memory.buffer, at, song.length).set(song);',
        '      this.playing = at !== 0 && p.qvmStart(m.rate) === 1;',
        '      this.frames = 0; this.skip = 0; this.block = null; this.blockAt = 0;',
        '      if (m.tapFrames > 0) { this.tap = new Int16Array(m.tapFrames * 2); this.tapAt = 0; }',
        '      this.port.postMessage({type: "started", ok: this.playing});',
        '    } else if (m.type === "skip" && this.playing) {',
        '      this.skip += m.frames;',
        '    } else if (m.type === "stop") {',
        '      this.playing = false;',
        '    }',
        '  }',
        '  process(inputs, outputs) {',
        '    const out = outputs[0], left = out[0], right = out.length > 1 ? out[1] : out[0];',
        '    if (!this.playing) { left.fill(0); right.fill(0); return true; }',
        '    const p = this.player, blockFrames = p.qvmBlockFrames();',
        '    const next = () => {',
        '      if (this.block && this.blockAt < blockFrames) return;',
        '      const at = p.qvmRenderBlock();',
        '      // A view made now: the module\'s memory may have grown since the last one.',
        '      this.block = new Int16Array(p.memory.buffer, at, blockFrames * 2);',
        '      this.blockAt = 0;',
        '    };',
        '    // Music the device did not play while it was stopped is passed over, a few blocks',
        '    // a quantum, in silence; the count of frames includes it.',
        '    for (let n = 0; this.skip > 0 && n < 16; ++n) {',
        '      next();',
        '      const k = Math.min(this.skip, blockFrames - this.blockAt);',
        '      this.blockAt += k; this.skip -= k; this.frames += k;',
        '    }',
        '    if (this.skip > 0) {',
        '      left.fill(0); right.fill(0);',
        '      this.port.postMessage({type: "position", frames: this.frames});',
        '      return true;',
        '    }',
        '    for (let i = 0; i < left.length; ++i) {',
        '      next();',
        '      const l = this.block[2 * this.blockAt], r = this.block[2 * this.blockAt + 1];',
        '      ++this.blockAt;',
        '      left[i] = l / 32768; right[i] = r / 32768;',
        '      if (this.tap) {',
        '        this.tap[this.tapAt++] = l; this.tap[this.tapAt++] = r;',
        '        if (this.tapAt === this.tap.length) {',
        '          this.port.postMessage({type: "tap", data: this.tap.buffer}, [this.tap.buffer]);',
        '          this.tap = null;',
        '        }',
        '      }',
        '    }',
        '    this.frames += left.length;',
        '    this.port.postMessage({type: "position", frames: this.frames});',
        '    return true;',
        '  }',
        '}',
        'registerProcessor("qv-player", QvPlayer);',
    ].join('\n');

    var audio = {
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
        var url = URL.createObjectURL(new Blob([workletSource], { type: 'text/javascript' }));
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

    // A fatal error or a cancelled dialog ends the program without a show to close.
    qv.onExit = function (code) {
        // Whatever ended the program, the music ends with it.
        qv.audioClose();
        if (qv.state === 'cancelled') {
            status('Cancelled: no show.');
            return;
        }
        if (qv.state === 'error') {
            if ($('qv-canvas')) qv.closeCanvas();
            qv.state = 'error';
            status('The show stopped on an error.');
            return;
        }
        if (qv.state !== 'ended') status('The show has ended.');
    };

    return qv;
})();

Module['onExit'] = QV.onExit;
Module['onAbort'] = function (what) { QV.state = 'error'; var s = document.getElementById('qv-status'); if (s) s.textContent = 'The show stopped: ' + what; };
