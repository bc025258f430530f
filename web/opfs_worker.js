// The worker behind the writer to the browser's private folder (origin private file system):
// only a worker may write there through a synchronous handle, which writes a file without
// holding it in memory. Its text becomes a worker of its own (a Blob URL), since a page opened
// from disk may not start a worker from a file.
function opfsWorkerMain() {
  const CHUNK_BYTES = 8 << 20;
  const reader = new FileReaderSync();
  let folder = null;
  const files = new Map();

  async function openFolder(name) {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry(name, { recursive: true }).catch(() => {});
    folder = await root.getDirectoryHandle(name, { create: true });
  }

  async function create(number, name) {
    const handle = await folder.getFileHandle(name, { create: true });
    const access = await handle.createSyncAccessHandle();
    access.truncate(0);
    files.set(number, { access, position: 0 });
  }

  function writeBytes(file, bytes) {
    let done = 0;
    while (done < bytes.length) {
      const stored = file.access.write(bytes.subarray(done), { at: file.position });
      if (stored <= 0) {
        throw new Error("the private folder took no more bytes");
      }
      done += stored;
      file.position += stored;
    }
  }

  function write(number, piece) {
    const file = files.get(number);
    if (piece instanceof Blob) {
      for (let offset = 0; offset < piece.size; offset += CHUNK_BYTES) {
        const chunk = piece.slice(offset, Math.min(piece.size, offset + CHUNK_BYTES));
        writeBytes(file, new Uint8Array(reader.readAsArrayBuffer(chunk)));
      }
    } else {
      writeBytes(file, piece);
    }
  }

  function close(number) {
    const file = files.get(number);
    file.access.flush();
    file.access.close();
    files.delete(number);
  }

  self.onmessage = async (event) => {
    const { id, request, number, name, piece } = event.data;
    try {
      if (request === "folder") {
        await openFolder(name);
      } else if (request === "create") {
        await create(number, name);
      } else if (request === "write") {
        write(number, piece);
      } else if (request === "close") {
        close(number);
      }
      self.postMessage({ id, ok: true });
    } catch (error) {
      self.postMessage({ id, ok: false, reason: String(error && error.message ? error.message : error) });
    }
  };
}
