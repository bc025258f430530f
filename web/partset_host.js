// Runs cutpart and sewpart, compiled to WebAssembly from the programs' own code, on files the
// page holds. The run sees a folder of the files it is given; what it writes is not written
// yet: the run leaves a list of steps (console text, the creation of a file, bytes of a header,
// a slice of an input file, the close of a file) that the page then carries out, in that order,
// with a writer of its choice. File data never pass through the module: a copy between two files
// becomes a slice (File.slice()) of the input.
"use strict";

// The runs read only the start of a file (a header is at most 300 bytes): the page reads this
// much of every file before a run, so that the run's reads need not wait.
const PARTSET_START_BYTES = 4096;

const PartsetModule = (() => {
  let compiling = null;

  // How a run opens a file, and what the page answers besides a file number (the platform
  // layer of the page, common/host/web/platform.cpp, has the same).
  const OPEN_READ = 0;
  const OPEN_EXISTING_FOR_WRITING = 2;
  const OPEN_NEW = 3;
  const OPEN_FOR_REWRITING = 4;
  const NO_SUCH_FILE = -2;
  const NAME_TAKEN = -2;

  function moduleBytes() {
    const hex = PARTSET_MODULE_HEX;
    const bytes = new Uint8Array(hex.length / 2);
    for (let i = 0; i < bytes.length; i++) {
      bytes[i] = parseInt(hex.substr(i * 2, 2), 16);
    }
    return bytes;
  }

  function compiled() {
    if (!compiling) {
      compiling = WebAssembly.compile(moduleBytes());
    }
    return compiling;
  }

  // A file as the page hands it to a run: its name, its Blob, and its first bytes.
  async function describeFile(name, blob) {
    const length = /\.sha256$/i.test(name) ? 65537 : PARTSET_START_BYTES;
    const start = new Uint8Array(await blob.slice(0, length).arrayBuffer());
    return { name, blob, start };
  }

  // One run's files: the inputs under their names, the files it creates, and its steps.
  class RunHost {
    constructor(inputs) {
      this.entries = new Map();
      this.nextIdentity = 1;
      for (const input of inputs) {
        this.entries.set(input.name, {
          name: input.name,
          blob: input.blob,
          start: input.start,
          size: input.blob.size,
          identity: input.identity || this.nextIdentity++,
          output: null,
        });
      }
      this.open = new Map();
      this.read = [];
      this.nextHandle = 3;
      this.steps = [];
      this.outputs = [];
      this.memory = null;
      this.encoder = new TextEncoder();
      this.decoder = new TextDecoder();
    }

    text(pointer, length) {
      return this.decoder.decode(new Uint8Array(this.memory.buffer, pointer, length));
    }

    createOutput(name) {
      const standing = this.entries.get(name);
      const output = { number: this.outputs.length, name, size: 0, pieces: [] };
      const entry = {
        name,
        blob: null,
        start: new Uint8Array(0),
        size: 0,
        identity: standing ? standing.identity : this.nextIdentity++,
        output,
      };
      this.entries.set(name, entry);
      this.outputs.push(output);
      this.steps.push({ create: output.number, name });
      return entry;
    }

    // Adds a piece (bytes, or a slice of an input) at the end of a file the run writes.
    append(output, piece) {
      const step = { write: output.number, piece, start: output.size };
      this.steps.push(step);
      output.pieces.push(step);
      output.size += piece instanceof Blob ? piece.size : piece.length;
    }

    // Writes bytes over those a file already holds (the splitter's count field in part 01):
    // the bytes the run wrote there itself are changed where they wait to be written. Gives the
    // bytes written, or -1 where they would fall outside them.
    writeOver(output, file, bytes) {
      const step = output.pieces.find((piece) => !(piece.piece instanceof Blob) &&
        piece.start <= file.position && file.position + bytes.length <= piece.start + piece.piece.length);
      if (!step) {
        return -1;
      }
      step.piece.set(bytes, file.position - step.start);
      file.position += bytes.length;
      return bytes.length;
    }

    imports() {
      return {
        open: (pointer, length, mode) => {
          const name = this.text(pointer, length);
          const standing = this.entries.get(name);
          if ((mode === OPEN_READ || mode === OPEN_EXISTING_FOR_WRITING) && !standing) {
            return mode === OPEN_READ ? -1 : NO_SUCH_FILE;
          }
          if (mode === OPEN_FOR_REWRITING && !(standing && standing.output)) {
            return -1;
          }
          if (mode === OPEN_NEW && standing) {
            return NAME_TAKEN;
          }
          const entry = standing || this.createOutput(name);
          if (mode === OPEN_READ && !this.read.includes(name)) {
            this.read.push(name);
          }
          const handle = this.nextHandle++;
          this.open.set(handle, { entry, position: 0 });
          return handle;
        },
        // Empties a file: one the run created (still empty) or one of the page's files, which
        // then becomes a file the run writes, under the same identity.
        truncate: (handle) => {
          const file = this.open.get(handle);
          if (!file.entry.output) {
            const identity = file.entry.identity;
            file.entry = this.createOutput(file.entry.name);
            file.entry.identity = identity;
          }
          return file.entry.size === 0 ? 1 : 0;
        },
        rename: (fromPointer, fromLength, toPointer, toLength) => {
          const from = this.text(fromPointer, fromLength);
          const to = this.text(toPointer, toLength);
          const entry = this.entries.get(from);
          if (!entry) {
            return 0;
          }
          this.entries.delete(from);
          entry.name = to;
          if (entry.output) {
            entry.output.name = to;
          }
          this.entries.set(to, entry);
          return 1;
        },
        remove: (pointer, length) => (this.entries.delete(this.text(pointer, length)) ? 1 : 0),
        read: (handle, pointer, count) => {
          const file = this.open.get(handle);
          const entry = file.entry;
          const wanted = Math.min(count, Math.max(0, entry.size - file.position));
          if (file.position + wanted > entry.start.length) {
            return -1;
          }
          const bytes = entry.start.subarray(file.position, file.position + wanted);
          new Uint8Array(this.memory.buffer, pointer, wanted).set(bytes);
          file.position += wanted;
          return wanted;
        },
        write: (handle, pointer, count) => {
          const file = this.open.get(handle);
          const output = file.entry.output;
          if (!output) {
            return -1;
          }
          const bytes = new Uint8Array(this.memory.buffer, pointer, count).slice();
          if (file.position < output.size) {
            return this.writeOver(output, file, bytes);
          }
          this.append(output, bytes);
          file.entry.size = output.size;
          file.position += count;
          return count;
        },
        size: (handle) => this.open.get(handle).entry.size,
        seek: (handle, offset) => {
          this.open.get(handle).position = offset;
          return 1;
        },
        copy: (from, to, count) => {
          const source = this.open.get(from);
          const target = this.open.get(to);
          const output = target.entry.output;
          if (!source.entry.blob || !output) {
            return 0;
          }
          const moved = Math.min(count, Math.max(0, source.entry.size - source.position));
          this.append(output, source.entry.blob.slice(source.position, source.position + moved));
          source.position += moved;
          target.entry.size = output.size;
          target.position += moved;
          return moved;
        },
        close: (handle) => {
          const file = this.open.get(handle);
          this.open.delete(handle);
          // A file opened again to write over its bytes (part 01's count) is written once.
          if (file && file.entry.output && !file.entry.output.closed) {
            file.entry.output.closed = true;
            this.steps.push({ close: file.entry.output.number });
          }
          return 1;
        },
        identity: (handle) => this.open.get(handle).entry.identity,
        identity_of_path: (pointer, length) => {
          const entry = this.entries.get(this.text(pointer, length));
          return entry ? entry.identity : -1;
        },
        console: (stream, pointer, length) => {
          this.steps.push({ stream: stream === 1 ? "output" : "error", text: this.text(pointer, length) });
          return 1;
        },
      };
    }
  }

  // What the C library of the module asks of WASI: no file of its own (the runs use the page's
  // files and no standard input), the time and random bytes (the joiner's temporary name).
  const EBADF = 8;
  function wasiImports(host) {
    return {
      fd_close: () => EBADF,
      fd_fdstat_get: () => EBADF,
      fd_read: () => EBADF,
      fd_seek: () => EBADF,
      fd_write: () => EBADF,
      clock_time_get: (clock, precision, pointer) => {
        new DataView(host.memory.buffer).setBigUint64(pointer, BigInt(Date.now()) * 1000000n, true);
        return 0;
      },
      random_get: (pointer, length) => {
        crypto.getRandomValues(new Uint8Array(host.memory.buffer, pointer, length));
        return 0;
      },
    };
  }

  // A fresh instance of the module for one call, its memory known to `host`.
  async function instantiate(host) {
    const instance = await WebAssembly.instantiate(await compiled(), {
      partset_host: host.imports(),
      wasi_snapshot_preview1: wasiImports(host),
    });
    host.memory = instance.exports.memory;
    instance.exports._initialize();
    return instance;
  }

  function passArguments(instance, host, argumentList) {
    const bytes = host.encoder.encode(argumentList.join("\0"));
    const block = instance.exports.web_block(bytes.length + 1);
    new Uint8Array(instance.exports.memory.buffer, block, bytes.length).set(bytes);
    return { block, length: bytes.length };
  }

  // Runs "cutpart" or "sewpart" with `argumentList` (without the program name) on `inputs`
  // (from describeFile). Returns the exit status, the steps, the files created and the text
  // the run printed, each with its stream.
  async function run(program, argumentList, inputs) {
    const host = new RunHost(inputs);
    const instance = await instantiate(host);
    const args = passArguments(instance, host, [program, ...argumentList]);
    const run = program === "cutpart" ? instance.exports.web_cutpart : instance.exports.web_sewpart;
    const status = run(args.block, args.length);
    // A file is written under the name it has at the end of the run (the joiner writes under a
    // temporary name and renames it).
    for (const step of host.steps) {
      if (step.create !== undefined) {
        step.name = host.outputs[step.create].name;
      }
    }
    const printed = host.steps.filter((step) => step.text !== undefined);
    return { status, steps: host.steps, outputs: host.outputs, printed, read: host.read };
  }

  // A plain call of one of the module's format routines on some bytes.
  async function withBytes(bytes, call) {
    const host = new RunHost([]);
    const instance = await instantiate(host);
    const block = instance.exports.web_block(bytes.length + 1);
    new Uint8Array(instance.exports.memory.buffer, block, bytes.length).set(bytes);
    return call(instance.exports, block, bytes.length);
  }

  // The part count that `start` announces when it begins with a first-part header, else 0.
  function firstPartCount(start) {
    return withBytes(start, (exports, block, length) => exports.web_first_part_count(block, length));
  }

  // The smallest -filesize (in K) that cuts a file of this size and name into one set; 0 when
  // none does.
  function smallestFileSize(size, name) {
    return withBytes(new TextEncoder().encode(name), (exports, block, length) =>
      exports.web_smallest_file_size(size, block, length));
  }

  // What web_check_part answers besides a part's verdict.
  const MATCHES = 0;
  const NO_LIST = -1;

  // Judges the SHA-256 `digest` of the part `partName` against the checksum list beside
  // `firstPart` among `inputs`. Gives the verdict and the refusal the joiner printed.
  async function checkPart(inputs, firstPart, partName, digest) {
    const host = new RunHost(inputs);
    const instance = await instantiate(host);
    const first = passArguments(instance, host, [firstPart]);
    const name = passArguments(instance, host, [partName]);
    const digestBlock = instance.exports.web_block(digest.length);
    new Uint8Array(instance.exports.memory.buffer, digestBlock, digest.length).set(digest);
    const verdict = instance.exports.web_check_part(first.block, first.length, name.block, name.length, digestBlock);
    return { verdict, printed: host.steps.filter((step) => step.text !== undefined) };
  }

  return { describeFile, run, firstPartCount, smallestFileSize, checkPart, MATCHES, NO_LIST };
})();
