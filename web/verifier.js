// The check against the set's checksum list: every part of the set is hashed with the
// browser's own SHA-256 (Web Crypto), and the joiner's code in the module judges each digest
// against the list beside part 01, with its own refusals. A part is at most 32 MiB, so each is
// hashed whole; the next part is read while one is hashed.
const PartsetVerifier = (() => {
  // The SHA-256 digest of each of `files`, in order. `progress(bytesDone, bytesTotal)` follows
  // the bytes hashed; `signal` (an AbortSignal) stops the work between two parts.
  async function digestsOf(files, progress, signal) {
    const total = files.reduce((sum, file) => sum + file.size, 0);
    const digests = [];
    let done = 0;
    progress(0, total);
    let reading = files.length > 0 ? files[0].arrayBuffer() : null;
    for (let index = 0; index < files.length; index++) {
      const bytes = await reading;
      if (signal.aborted) {
        throw new PartsetView.Cancelled();
      }
      reading = index + 1 < files.length ? files[index + 1].arrayBuffer() : null;
      digests.push(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)));
      done += files[index].size;
      progress(done, total);
    }
    return digests;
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
