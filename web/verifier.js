// The check against the set's checksum list: every part of the set is hashed with the
// browser's own SHA-256 (Web Crypto), and the joiner's code in the module judges each digest
// against the list beside part 01, with its own refusals. A part is at most 32 MiB, so each is
// hashed whole. The parts are read one after the other into one buffer, which the file's byte
// stream fills in place: Web Crypto takes its own copy of a part when its hashing starts, so
// the next part is read into the same buffer while one is hashed. Memory stays at the buffer
// and the copies of two parts, whatever the size of the set.
const PartsetVerifier = (() => {
  // Reads the whole of `file` into `buffer` (an ArrayBuffer of at least file.size bytes) and
  // gives a view of the bytes read. A file that a byte stream cannot give (a browser without
  // one) is read into a buffer of its own.
  async function readWhole(file, buffer) {
    let reader;
    try {
      reader = file.stream().getReader({ mode: "byob" });
    } catch {
      return new Uint8Array(await file.arrayBuffer());
    }
    let read = 0;
    while (read < file.size) {
      // The stream hands the buffer back in a new ArrayBuffer object each time.
      const { done, value } = await reader.read(new Uint8Array(buffer, read, file.size - read));
      buffer = value.buffer;
      if (done) {
        break;
      }
      read += value.byteLength;
    }
    await reader.cancel();
    return new Uint8Array(buffer, 0, read);
  }

  // The SHA-256 digest of each of `files`, in order. `progress(bytesDone, bytesTotal)` follows
  // the bytes hashed; `signal` (an AbortSignal) stops the work between two parts.
  async function digestsOf(files, progress, signal) {
    const total = files.reduce((sum, file) => sum + file.size, 0);
    let buffer = new ArrayBuffer(files.reduce((largest, file) => Math.max(largest, file.size), 0));
    let done = 0;
    progress(0, total);
    const hashing = [];
    for (let index = 0; index < files.length; index++) {
      if (signal.aborted) {
        throw new PartsetView.Cancelled();
      }
      const bytes = await readWhole(files[index], buffer);
      buffer = bytes.buffer;
      hashing.push(crypto.subtle.digest("SHA-256", bytes).then((digest) => {
        done += files[index].size;
        if (!signal.aborted) {
          progress(done, total);
        }
        return new Uint8Array(digest);
      }));
      // At most one part is hashed while the next is read.
      if (index > 0) {
        await hashing[index - 1];
      }
    }
    return Promise.all(hashing);
  }

  // Checks the parts of a set (`parts`: { name, input } in the set's order) against the list
  // beside `firstPart`; the runs see `inputs` (the parts and the lists). Gives { list,
  // listName, printed, parts }: the list's verdict ("noList", "listRefused" with the joiner's
  // words, or "found"), its name, and, when found, every part's verdict with the joiner's words
  // for one that does not match.
  async function verify(inputs, firstPart, parts, progress, signal) {
    const list = await PartsetModule.checksumList(inputs, firstPart);
    if (list.list !== "found") {
      return { ...list, parts: [] };
    }
    const digests = await digestsOf(parts.map((part) => part.input.file), progress, signal);
    return { ...list, parts: list.check(parts.map((part, index) => ({ name: part.name, digest: digests[index] }))) };
  }

  return { verify, digestsOf };
})();
