// The audio worklet: the player on the audio thread (see page/audio.js). It runs in the
// AudioWorkletGlobalScope, not the page; the build puts this file into the page script as a
// string (page/assemble.cmake), which the page hands to Web Audio as a module.
class QvPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.player = null; this.playing = false; this.frames = 0; this.skip = 0;
    this.block = null; this.blockAt = 0; this.tap = null; this.tapAt = 0;
    this.rate = 44100; this.wallStart = 0; this.lastWall = 0; this.skipped = 0; this.hold = 0; this.held = 0;
    this.late = new Float64Array(172); this.lateCount = 0; this.usual = null; this.loseAt = -1; this.lose = 0;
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
      this.rate = m.rate; this.wallStart = m.wallStart; this.lastWall = 0; this.skipped = 0; this.lateCount = 0;
      this.usual = null;
      this.hold = 0; this.held = 0;
      this.loseAt = m.loseAt; this.lose = m.loseFrames;
      if (m.tapFrames > 0) { this.tap = new Int16Array(m.tapFrames * 2); this.tapAt = 0; }
      this.port.postMessage({type: "started", ok: this.playing});
    } else if (m.type === "stop") {
      this.playing = false;
    }
  }
  // The music keeps the show's clock, the wall clock since the song was started (the page's
  // Date.now() then, m.wallStart). How far it is behind is read at every quantum; Web Audio
  // asks for quanta in bursts, so one reading is off by up to a burst, and the figure taken
  // is the median of the last half second's, every eighth of a second. The first such figure
  // within a block (20 ms) of the clock is the music's usual place (the time the song took to
  // start); one more than a block from that, the music passes over what it is behind, or,
  // ahead (a device filling its buffer again after a stop), waits in silence.
  // After a stop (a suspended context, one that could not start without a gesture, a
  // device that did not call for a quarter of a second) it is behind by the whole stop, so
  // one reading is enough to pass over that at once; the median then does the rest.
  keepTime(now) {
    const behind = (now - this.wallStart) / 1000 * this.rate - this.frames - this.skip + this.hold;
    const block = this.rate / 50, usual = this.usual === null ? 0 : this.usual;
    const stopped = !this.lastWall || now - this.lastWall > 250;
    this.lastWall = now;
    if (stopped) {
      this.lateCount = 0;
      if (behind - usual > 5 * block) this.skip += Math.round(behind - usual);
      return;
    }
    const n = this.late.length;
    this.late[this.lateCount % n] = behind;
    ++this.lateCount;
    if (this.lateCount < n || this.lateCount % (n >> 2) !== 0) return;
    const median = Float64Array.from(this.late).sort()[n >> 1];
    if (this.usual === null && Math.abs(median) <= block) this.usual = median;
    const off = median - usual;
    if (off > block) this.skip += Math.round(off);
    if (off < -block) this.hold += Math.round(-off);
    if (Math.abs(off) > block) this.lateCount = 0;
  }
  post() {
    this.port.postMessage({type: "position", frames: this.frames, skipped: this.skipped, held: this.held});
  }
  // The test hook ?audiotap: the first seconds handed to Web Audio, kept.
  record(l, r) {
    this.tap[this.tapAt++] = l; this.tap[this.tapAt++] = r;
    if (this.tapAt === this.tap.length) {
      this.port.postMessage({type: "tap", data: this.tap.buffer}, [this.tap.buffer]);
      this.tap = null;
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
    // The test hook ?audiolose: a device that loses time, here quanta the music never sees.
    const now = Date.now();
    if (this.loseAt >= 0 && this.frames >= this.loseAt && this.lose > 0) {
      this.lose -= left.length;
      this.lastWall = now;
      left.fill(0); right.fill(0);
      return true;
    }
    this.keepTime(now);
    // Music the device did not play (stopped, or losing time) is passed over, a few blocks a
    // quantum, in a silent quantum whose own time is passed over too; the count of frames
    // includes it, so the sound from there on is the song's at that frame, sample for sample.
    if (this.skip > 0) {
      this.skip += left.length;
      for (let n = 0; this.skip > 0 && n < 16; ++n) {
        next();
        const k = Math.min(this.skip, blockFrames - this.blockAt);
        this.blockAt += k; this.skip -= k; this.frames += k; this.skipped += k;
      }
      left.fill(0); right.fill(0);
      this.post();
      return true;
    }
    // Silence while the music waits for the clock; the tap keeps it, as handed to Web Audio.
    if (this.hold > 0) {
      const k = Math.min(this.hold, left.length);
      this.hold -= k; this.held += k;
      left.fill(0); right.fill(0);
      for (let i = 0; i < k && this.tap; ++i) this.record(0, 0);
      if (k === left.length) { this.post(); return true; }
      // The rest of the quantum is music: a hold is rarely a whole number of quanta.
      for (let i = k; i < left.length; ++i) {
        next();
        const l = this.block[2 * this.blockAt], r = this.block[2 * this.blockAt + 1];
        ++this.blockAt;
        left[i] = l / 32768; right[i] = r / 32768;
        if (this.tap) this.record(l, r);
      }
      this.frames += left.length - k;
      this.post();
      return true;
    }
    for (let i = 0; i < left.length; ++i) {
      next();
      const l = this.block[2 * this.blockAt], r = this.block[2 * this.blockAt + 1];
      ++this.blockAt;
      left[i] = l / 32768; right[i] = r / 32768;
      if (this.tap) this.record(l, r);
    }
    this.frames += left.length;
    this.post();
    return true;
  }
}
registerProcessor("qv-player", QvPlayer);
