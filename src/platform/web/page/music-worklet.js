// The audio worklet: the player on the audio thread (see page/audio.js). It runs in the
// AudioWorkletGlobalScope, not the page; the build puts this file into the page script as a
// string (page/assemble.cmake), which the page hands to Web Audio as a module.
class QvPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.player = null; this.playing = false; this.frames = 0; this.skip = 0;
    this.block = null; this.blockAt = 0; this.tap = null; this.tapAt = 0;
    this.port.onmessage = (e) => this.onMessage(e.data);
  }
  onMessage(m) {
    if (m.type === "load") {
      // Whatever the module imports is answered with a function that does nothing:
      // the player calls out for nothing but memory it grows itself.
      const imports = {};
      for (const i of WebAssembly.Module.imports(m.module)) {
        if (i.kind !== "function") continue;
        (imports[i.module] = imports[i.module] || {})[i.name] = () => 0;
      }
      WebAssembly.instantiate(m.module, imports).then((instance) => {
        this.player = instance.exports;
        if (this.player._initialize) this.player._initialize();
        this.port.postMessage({type: "loaded"});
      }, (err) => this.port.postMessage({type: "failed", reason: String(err)}));
    } else if (m.type === "start" && this.player) {
      const p = this.player, song = new Uint8Array(m.song);
      const at = p.qvmSongBuffer(song.length);
      if (at) new Uint8Array(p.memory.buffer, at, song.length).set(song);
      this.playing = at !== 0 && p.qvmStart(m.rate) === 1;
      this.frames = 0; this.skip = 0; this.block = null; this.blockAt = 0;
      if (m.tapFrames > 0) { this.tap = new Int16Array(m.tapFrames * 2); this.tapAt = 0; }
      this.port.postMessage({type: "started", ok: this.playing});
    } else if (m.type === "skip" && this.playing) {
      this.skip += m.frames;
    } else if (m.type === "stop") {
      this.playing = false;
    }
  }
  process(inputs, outputs) {
    const out = outputs[0], left = out[0], right = out.length > 1 ? out[1] : out[0];
    if (!this.playing) { left.fill(0); right.fill(0); return true; }
    const p = this.player, blockFrames = p.qvmBlockFrames();
    const next = () => {
      if (this.block && this.blockAt < blockFrames) return;
      const at = p.qvmRenderBlock();
      // A view made now: the module's memory may have grown since the last one.
      this.block = new Int16Array(p.memory.buffer, at, blockFrames * 2);
      this.blockAt = 0;
    };
    // Music the device did not play while it was stopped is passed over, a few blocks
    // a quantum, in silence; the count of frames includes it.
    for (let n = 0; this.skip > 0 && n < 16; ++n) {
      next();
      const k = Math.min(this.skip, blockFrames - this.blockAt);
      this.blockAt += k; this.skip -= k; this.frames += k;
    }
    if (this.skip > 0) {
      left.fill(0); right.fill(0);
      this.port.postMessage({type: "position", frames: this.frames});
      return true;
    }
    for (let i = 0; i < left.length; ++i) {
      next();
      const l = this.block[2 * this.blockAt], r = this.block[2 * this.blockAt + 1];
      ++this.blockAt;
      left[i] = l / 32768; right[i] = r / 32768;
      if (this.tap) {
        this.tap[this.tapAt++] = l; this.tap[this.tapAt++] = r;
        if (this.tapAt === this.tap.length) {
          this.port.postMessage({type: "tap", data: this.tap.buffer}, [this.tap.buffer]);
          this.tap = null;
        }
      }
    }
    this.frames += left.length;
    this.port.postMessage({type: "position", frames: this.frames});
    return true;
  }
}
registerProcessor("qv-player", QvPlayer);
