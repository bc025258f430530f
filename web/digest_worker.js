// The hashing of parts for the check against the checksum list, in a worker of its own or in
// the page. A part is at most 32 MiB, so each is hashed whole by the browser's SHA-256 (Web
// Crypto). The parts are read one after the other into one buffer, which the file's byte stream
// fills in place; Web Crypto takes its own copy of a part when its hashing starts, so the next
// part is read into the same buffer while one is hashed. These functions use nothing around
// them: their text also becomes a worker (a Blob URL), since a page opened from disk may not
// start a worker from a file.

// Reads the whole of `file` into `buffer` (an ArrayBuffer of at least file.size bytes) and gives
// a view of the bytes read. A file that a byte stream cannot give (a browser without one) is
// read into a buffer of its own.
async function readWholePart(file, buffer) {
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

// Hashes each of `files` in turn, calling `hashed(index, digest)` as each digest (a Uint8Array)
// is known. At most one part is hashed while the next is read.
async function hashPartsInTurn(files, hashed) {
  let buffer = new ArrayBuffer(files.reduce((largest, file) => Math.max(largest, file.size), 0));
  const hashing = [];
  for (let index = 0; index < files.length; index++) {
    const bytes = await readWholePart(files[index], buffer);
    buffer = bytes.buffer;
    hashing.push(crypto.subtle.digest("SHA-256", bytes).then((digest) => hashed(index, new Uint8Array(digest))));
    if (index > 0) {
      await hashing[index - 1];
    }
  }
  await Promise.all(hashing);
}

// The worker: given { files }, posts { index, digest } for each file as it is hashed, then
// { finished: true }; or { failed: { name, message } } when a file cannot be read.
function digestWorkerMain() {
  self.onmessage = async (event) => {
    try {
      await hashPartsInTurn(event.data.files, (index, digest) => self.postMessage({ index, digest }));
      self.postMessage({ finished: true });
    } catch (error) {
      self.postMessage({ failed: { name: error.name, message: error.message } });
    }
  };
}
