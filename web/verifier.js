// The check against the set's checksum list: every part of the set is hashed with the
// browser's own SHA-256 (Web Crypto), and the joiner's code in the module judges each digest
// against the list beside part 01, with its own refusals. The parts are shared among a few
// workers (one per processor, at most four), each with one buffer of a part, so that reading
// and hashing use every processor while the memory stays that of a few parts.
const PartsetVerifier = (() => {
  const MOST_WORKERS = 4;

  function workerCount(partCount) {
    return Math.max(1, Math.min(MOST_WORKERS, navigator.hardwareConcurrency || 1, partCount));
  }

  function startDigestWorker() {
    const text = `${readWholePart}\n${hashPartsInTurn}\n(${digestWorkerMain})();`;
    return new Worker(URL.createObjectURL(new Blob([text], { type: "text/javascript" })));
  }

  // Hashes `files` in workers, the worker k taking the files k, k + count, k + 2 count…; calls
  // `hashed(index, digest)` for each. The workers end when `signal` aborts (the promise then
  // rejects with PartsetView.Cancelled), when a file cannot be read, or when all are hashed.
  async function hashInWorkers(files, hashed, signal) {
    const count = workerCount(files.length);
    const workers = Array.from({ length: count }, startDigestWorker);
    try {
      await Promise.all(workers.map((worker, lane) => new Promise((resolve, reject) => {
        const indexes = files.map((_, index) => index).filter((index) => index % count === lane);
        if (signal.aborted) {
          reject(new PartsetView.Cancelled());
        }
        signal.addEventListener("abort", () => reject(new PartsetView.Cancelled()), { once: true });
        worker.onerror = (event) => reject(new Error(event.message));
        worker.onmessage = (event) => {
          const message = event.data;
          if (message.failed) {
            reject(new DOMException(message.failed.message, message.failed.name));
          } else if (message.finished) {
            resolve();
          } else {
            hashed(indexes[message.index], message.digest);
          }
        };
        worker.postMessage({ files: indexes.map((index) => files[index]) });
      })));
    } finally {
      workers.forEach((worker) => worker.terminate());
    }
  }

  // The SHA-256 digest of each of `files`, in order. `progress(bytesDone, bytesTotal)` follows
  // the bytes hashed; `signal` (an AbortSignal) stops the work.
  async function digestsOf(files, progress, signal) {
    const total = files.reduce((sum, file) => sum + file.size, 0);
    const digests = [];
    let done = 0;
    progress(0, total);
    const hashed = (index, digest) => {
      digests[index] = digest;
      done += files[index].size;
      if (!signal.aborted) {
        progress(done, total);
      }
    };
    if (typeof Worker === "function") {
      await hashInWorkers(files, hashed, signal);
    } else {
      await hashPartsInTurn(files, hashed);
    }
    if (signal.aborted) {
      throw new PartsetView.Cancelled();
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
