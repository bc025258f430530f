// Runs cutpart and sewpart, compiled to WebAssembly from the programs' own code, on files the
// page holds. The run sees a folder of the files it is given; what it writes is not written
// yet: the run leaves a list of steps (console text, the creation of a file, bytes of a header,
// a slice of an input file, the close of a file) that the page then carries out, in that order,
// with a writer of its choice. File data never pass through the module: a copy between two files
// becomes a slice (File.slice()) of the input.

const PartsetModule = (() => {
  let loading = null;
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  function moduleBytes() {
    const hex = PARTSET_MODULE_HEX;
    const bytes = new Uint8Array(hex.length / 2);
    for (let i = 0; i < bytes.length; i++) {
      bytes[i] = parseInt(hex.substr(i * 2, 2), 16);
    }
    return bytes;
  }

  // One run's files: the inputs under their names, the files it creates, and its steps. Its
  // methods are the web host's functions that the module imports, under the same names (the
  // platform layer of the page, common/host/web/platform.cpp, declares them).
  class RunHost {
    constructor(values, inputs) {
      this.values = values;
      this.entries = new Map();
      this.nextIdentity = 1;
      for (const input of inputs) {
        this.entries.set(input.name, {
          name: input.name,
          blob: input.file,
          start: input.start,
          size: input.file.size,
          identity: this.nextIdentity++,
          output: null,
        });
      }
      this.openFiles = new Map();
      this.namesRead = [];
      this.nextHandle = 3;
      this.steps = [];
      this.outputs = [];
      this.memory = null;
    }

    text(pointer, length) {
      return decoder.decode(new Uint8Array(this.memory.buffer, pointer, length));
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

    // A refusal of the open (-1), or one of the answers the module names.
    refusedOpen(mode, standing) {
      const modes = this.values.openModes;
      if (mode === modes.read && !standing) {
        return -1;
      }
      if (mode === modes.existingForWriting && !standing) {
        return this.values.openAnswers.noSuchFile;
      }
      if (mode === modes.forRewriting && !(standing && standing.output)) {
        return -1;
      }
      if (mode === modes.new && standing) {
        return this.values.openAnswers.nameTaken;
      }
      return null;
    }

    open(pointer, length, mode) {
      const name = this.text(pointer, length);
      const standing = this.entries.get(name);
      const refusal = this.refusedOpen(mode, standing);
      if (refusal !== null) {
        return refusal;
      }
      const entry = standing || this.createOutput(name);
      if (mode === this.values.openModes.read && !this.namesRead.includes(name)) {
        this.namesRead.push(name);
      }
      const handle = this.nextHandle++;
      this.openFiles.set(handle, { entry, position: 0 });
      return handle;
    }

    // Empties a file: one the run created (still empty) or one of the page's files, which then
    // becomes a file the run writes, under the same identity.
    truncate(handle) {
      const file = this.openFiles.get(handle);
      if (!file.entry.output) {
        const identity = file.entry.identity;
        file.entry = this.createOutput(file.entry.name);
        file.entry.identity = identity;
      }
      return file.entry.size === 0 ? 1 : 0;
    }

    rename(fromPointer, fromLength, toPointer, toLength) {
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
    }

    remove(pointer, length) {
      return this.entries.delete(this.text(pointer, length)) ? 1 : 0;
    }

    read(handle, pointer, count) {
      const file = this.openFiles.get(handle);
      const entry = file.entry;
      const wanted = Math.min(count, Math.max(0, entry.size - file.position));
      if (file.position + wanted > entry.start.length) {
        return -1;
      }
      const bytes = entry.start.subarray(file.position, file.position + wanted);
      new Uint8Array(this.memory.buffer, pointer, wanted).set(bytes);
      file.position += wanted;
      return wanted;
    }

    write(handle, pointer, count) {
      const file = this.openFiles.get(handle);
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
    }

    size(handle) {
      return this.openFiles.get(handle).entry.size;
    }

    seek(handle, offset) {
      this.openFiles.get(handle).position = offset;
      return 1;
    }

    copy(from, to, count) {
      const source = this.openFiles.get(from);
      const target = this.openFiles.get(to);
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
    }

    close(handle) {
      const file = this.openFiles.get(handle);
      this.openFiles.delete(handle);
      // A file opened again to write over its bytes (part 01's count) is written once.
      if (file && file.entry.output && !file.entry.output.closed) {
        file.entry.output.closed = true;
        this.steps.push({ close: file.entry.output.number });
      }
      return 1;
    }

    identity(handle) {
      return this.openFiles.get(handle).entry.identity;
    }

    identity_of_path(pointer, length) {
      const entry = this.entries.get(this.text(pointer, length));
      return entry ? entry.identity : -1;
    }

    console(stream, pointer, length) {
      this.steps.push({ stream: stream === 1 ? "output" : "error", text: this.text(pointer, length) });
      return 1;
    }

    // The text the run printed, each piece with its stream.
    printed() {
      return this.steps.filter((step) => step.text !== undefined);
    }
  }

  // What the C library of the module asks of WASI: no file of its own (the runs use the page's
  // files and no standard input), the time and random bytes (the joiner's temporary name).
  const EBADF = 8;
  class WasiHost {
    constructor(runHost) {
      this.runHost = runHost;
    }
    fd_close() { return EBADF; }
    fd_fdstat_get() { return EBADF; }
    fd_read() { return EBADF; }
    fd_seek() { return EBADF; }
    fd_write() { return EBADF; }
    clock_time_get(clock, precision, pointer) {
      new DataView(this.runHost.memory.buffer).setBigUint64(pointer, BigInt(Date.now()) * 1000000n, true);
      return 0;
    }
    random_get(pointer, length) {
      crypto.getRandomValues(new Uint8Array(this.runHost.memory.buffer, pointer, length));
      return 0;
    }
  }

  // The functions the module imports from `from`, each the method of `host` with its name.
  function importsFrom(module, from, host) {
    const imports = {};
    for (const wanted of WebAssembly.Module.imports(module)) {
      if (wanted.module !== from) {
        continue;
      }
      if (typeof host[wanted.name] !== "function") {
        throw new Error(`the page has no function ${wanted.name} for the module's ${from}`);
      }
      imports[wanted.name] = host[wanted.name].bind(host);
    }
    return imports;
  }

  // A fresh instance of the module for one call, its memory known to `host`.
  async function instantiate(module, host) {
    const instance = await WebAssembly.instantiate(module, {
      partset_host: importsFrom(module, "partset_host", host),
      wasi_snapshot_preview1: importsFrom(module, "wasi_snapshot_preview1", new WasiHost(host)),
    });
    host.memory = instance.exports.memory;
    instance.exports._initialize();
    return instance;
  }

  // The text of a zero-ended string at `pointer` in the instance's memory.
  function zeroEndedText(instance, pointer) {
    const memory = new Uint8Array(instance.exports.memory.buffer);
    let end = pointer;
    while (memory[end] !== 0) {
      end++;
    }
    return decoder.decode(memory.subarray(pointer, end));
  }

  // The compiled module and the values it shares with the page (web_page_values), once.
  function loaded() {
    if (!loading) {
      loading = (async () => {
        const module = await WebAssembly.compile(moduleBytes());
        const instance = await instantiate(module, new RunHost(null, []));
        const values = JSON.parse(zeroEndedText(instance, instance.exports.web_page_values()));
        values.outcomeNames = new Map(Object.entries(values.outcomes).map(([name, number]) => [number, name]));
        return { module, values };
      })();
    }
    return loading;
  }

  async function values() {
    return (await loaded()).values;
  }

  // A RunHost over `inputs` with a fresh instance of the module.
  async function startRun(inputs) {
    const { module, values: shared } = await loaded();
    const host = new RunHost(shared, inputs);
    return { host, instance: await instantiate(module, host) };
  }

  // Copies `bytes` into a block of the instance's memory; gives its address.
  function passBytes(instance, bytes) {
    const block = instance.exports.web_block(bytes.length + 1);
    new Uint8Array(instance.exports.memory.buffer, block, bytes.length).set(bytes);
    return block;
  }

  function passText(instance, text) {
    const bytes = encoder.encode(text);
    return { block: passBytes(instance, bytes), length: bytes.length };
  }

  // A file as the page hands it to a run: its name in the run's folder, the File, and its first
  // bytes (as many as a run reads of it).
  async function describeFile(name, file) {
    const shared = await values();
    const length = isChecksumListName(shared, name) ? shared.sizes.listBytes
      : isRecoveryFileName(shared, name) ? shared.sizes.recoveryHeaderBytes : shared.sizes.headerBytes;
    const start = new Uint8Array(await file.slice(0, length).arrayBuffer());
    return { name, file, start };
  }

  function isChecksumListName(shared, name) {
    return name.toLowerCase().endsWith(shared.listExtension);
  }

  // True when `name` is named as a recovery file of a set: REPORT.rec01 to REPORT.rec99.
  function isRecoveryFileName(shared, name) {
    const extension = shared.recoveryExtension;
    const at = name.length - extension.length - 2;
    return at > 0 && name.slice(at, at + extension.length).toLowerCase() === extension &&
      /^[0-9]{2}$/.test(name.slice(at + extension.length));
  }

  // Runs "cutpart" or "sewpart" with `argumentList` (without the program name) on `inputs`
  // (from describeFile). Gives the outcome of the run ("done", "notNeeded", "refused" or
  // "helpAnswered"), the steps, the files created, the text the run printed, each with its
  // stream, and the names of the files it read.
  async function run(program, argumentList, inputs) {
    const { host, instance } = await startRun(inputs);
    const args = passText(instance, [program, ...argumentList].join("\0"));
    const entry = program === "cutpart" ? instance.exports.web_cutpart : instance.exports.web_sewpart;
    const outcome = host.values.outcomeNames.get(entry(args.block, args.length));
    // A file is written under the name it has at the end of the run (the joiner writes under a
    // temporary name and renames it).
    for (const step of host.steps) {
      if (step.create !== undefined) {
        step.name = host.outputs[step.create].name;
      }
    }
    return { outcome, steps: host.steps, outputs: host.outputs, printed: host.printed(), read: host.namesRead };
  }

  // The module's format routines, many calls on one instance; each call's blocks of memory are
  // given back after it.
  class FormatCalls {
    constructor(instance, shared) {
      this.instance = instance;
      this.exports = instance.exports;
      this.judgementNames = new Map(Object.entries(shared.judgements).map(([name, number]) => [number, name]));
    }

    // Calls the export `name` with `args`, each bytes or text becoming a block and its length,
    // each number passed as it is.
    call(name, ...args) {
      const blocks = [];
      const passed = args.flatMap((arg) => {
        if (typeof arg === "number") {
          return [arg];
        }
        const bytes = typeof arg === "string" ? encoder.encode(arg) : arg;
        const block = passBytes(this.instance, bytes);
        blocks.push(block);
        return [block, bytes.length];
      });
      try {
        return this.exports[name](...passed);
      } finally {
        for (const block of blocks) {
          this.exports.web_release(block);
        }
      }
    }

    // True when `start` begins with a header of a part of any set.
    beginsWithPartHeader(start) {
      return this.call("web_begins_with_part_header", start) === 1;
    }

    // The part count that `start` announces when it begins with a first-part header, else 0.
    firstPartCount(start) {
      return this.call("web_first_part_count", start);
    }

    // True when `input` begins with a header of a part of the set whose part 01 is `first`.
    headerNamesSet(first, input) {
      return this.call("web_header_names_set", first.start, input.start) === 1;
    }

    // The file name of part `number` of the set whose part 01 is named `firstName`.
    partName(firstName, number) {
      return zeroEndedText(this.instance, this.call("web_part_name", firstName, number));
    }

    // What the joiner's rules say of part 01 (its first bytes and its size): "ok" or the name of
    // the fault (page_values.cpp lists them).
    judgeFirstPart(start, size) {
      return this.judgementNames.get(this.call("web_judge_first_part", start, size));
    }

    // What the joiner's rules say of part `number` against part 01.
    judgePart(first, number, part) {
      return this.judgementNames.get(
        this.call("web_judge_part", first.start, first.file.size, number, part.start, part.file.size));
    }

    // The name of recovery file `index` of the set whose part 01 is named `firstName`.
    recoveryFileName(firstName, index) {
      return zeroEndedText(this.instance, this.call("web_recovery_file_name", firstName, index));
    }

    // The name of the checksum list of the set whose part 01 is named `firstName`.
    checksumListName(firstName) {
      return zeroEndedText(this.instance, this.call("web_checksum_list_name", firstName));
    }

    // The name part 01 stores, as the joiner prints it.
    shownStoredName(start) {
      return zeroEndedText(this.instance, this.call("web_shown_stored_name", start));
    }

    storedNameIsPlain(start) {
      return this.call("web_stored_name_is_plain", start) === 1;
    }

    // The smallest -filesize (in K) that cuts a file of this size and name into one set; 0 when
    // none does.
    smallestFileSize(size, name) {
      return this.call("web_smallest_file_size", size, name);
    }
  }

  // A fresh instance of the module for the format routines.
  async function formatCalls() {
    const { host, instance } = await startRun([]);
    return new FormatCalls(instance, host.values);
  }

  // The checksum list beside `firstPart` among `inputs`, read by the joiner's code in an
  // instance of the module that then judges the parts' digests against it. Gives { list,
  // listName, printed, check }: the list's verdict ("found", "noList", or "listRefused" with the
  // refusal the joiner printed), its name, and check(parts), which judges each part
  // ({ name, digest }) and gives its verdict ("matches", "notListed" or "differs") with the
  // refusal the joiner printed for it.
  async function checksumList(inputs, firstPart) {
    const { host, instance } = await startRun(inputs);
    const calls = new FormatCalls(instance, host.values);
    const checks = host.values.checks;
    const answer = calls.call("web_load_checksum_list", firstPart);
    const list = answer === checks.noList ? "noList" : answer === checks.listRefused ? "listRefused" : "found";
    const verdictNames = new Map(Object.entries(checks).map(([name, number]) => [number, name]));
    const check = (parts) => parts.map((part) => {
      const printedBefore = host.steps.length;
      const verdict = verdictNames.get(calls.call("web_check_part", part.name, part.digest)) || "refused";
      const printed = host.steps.slice(printedBefore).filter((step) => step.text !== undefined);
      return { name: part.name, verdict, printed };
    });
    return { list, listName: calls.checksumListName(firstPart), printed: host.printed(), check };
  }

  // An instance of the module over `inputs` (a set's parts and checksum lists) for a repair from
  // its recovery files (repair_exports.cpp): its format calls, the texts and JSON answers of its
  // exports, the text it printed since a mark, and copies of bytes of its memory.
  async function repairSession(inputs) {
    const { host, instance } = await startRun(inputs);
    return {
      calls: new FormatCalls(instance, host.values),
      text: (pointer) => zeroEndedText(instance, pointer),
      json: (pointer) => JSON.parse(zeroEndedText(instance, pointer)),
      mark: () => host.steps.length,
      printedSince: (mark) => host.steps.slice(mark).filter((step) => step.text !== undefined),
      bytesAt: (pointer, length) => new Uint8Array(instance.exports.memory.buffer, pointer, length).slice(),
    };
  }

  return { values, describeFile, run, formatCalls, checksumList, repairSession, isRecoveryFileName };
})();
