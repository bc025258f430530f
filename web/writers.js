// Where the page writes what a run made: a download of a Blob composed of the slices, a file
// or folder the user picked (File System Access), or the browser's private folder through a
// worker, then a download of the file written there. Each writer takes the run's steps through
// create, write and close, and ends with finish, which gives the files written.
const PartsetWriters = (() => {
  // Chromium takes about ten downloads a second from a page and drops the ones beyond: the
  // download of Blobs, its writer, hands them over one at a time, this far apart.
  const DOWNLOAD_SPACING_MS = 150;
  let lastDownload = Promise.resolve();

  // Hands `blob` to the browser as a download named `name`, `spacing` milliseconds after the
  // download handed over before it; resolves when the browser has it.
  function download(name, blob, spacing = 0) {
    lastDownload = lastDownload.then(async () => {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.hidden = true;
      document.body.appendChild(link);
      link.click();
      link.remove();
      // The URL stays valid while the browser takes the download; a page left open frees it later.
      setTimeout(() => URL.revokeObjectURL(link.href), 10 * 60 * 1000);
      await new Promise((done) => setTimeout(done, spacing));
    });
    return lastDownload;
  }

  // Each file becomes a Blob of its pieces, handed to a download. In Chromium the Blob only
  // refers to the slices of the dropped files; Firefox copies it into memory.
  class DownloadWriter {
    constructor(downloads = true) {
      this.downloads = downloads;
      this.files = new Map();
      this.written = [];
    }
    async create(number, name) {
      this.files.set(number, { name, pieces: [] });
    }
    async write(number, piece) {
      this.files.get(number).pieces.push(piece);
    }
    async close(number) {
      const file = this.files.get(number);
      const blob = new Blob(file.pieces, { type: "application/octet-stream" });
      this.written.push({ name: file.name, blob });
      if (this.downloads) {
        await download(file.name, blob, DOWNLOAD_SPACING_MS);
      }
    }
    async finish() {
      return this.written;
    }
  }

  // Writes into a file the user picked (`fileHandle`, for a join) or into files created in a
  // folder the user picked (`folderHandle`, for a cut), through createWritable.
  class PickedWriter {
    constructor({ fileHandle = null, folderHandle = null }) {
      this.fileHandle = fileHandle;
      this.folderHandle = folderHandle;
      this.files = new Map();
      this.written = [];
    }
    async create(number, name) {
      const handle = this.fileHandle || (await this.folderHandle.getFileHandle(name, { create: true }));
      this.files.set(number, { name, handle, writable: await handle.createWritable() });
    }
    async write(number, piece) {
      await this.files.get(number).writable.write(piece);
    }
    async close(number) {
      const file = this.files.get(number);
      await file.writable.close();
      this.written.push({ name: file.name, blob: await file.handle.getFile() });
    }
    async finish() {
      return this.written;
    }
  }

  // Writes each file in the browser's private folder through a worker, then offers it as a
  // download of the file written there: the file is never held in memory whole.
  class PrivateFolderWriter {
    constructor(downloads = true) {
      this.downloads = downloads;
      this.folderName = "partset-output";
      this.worker = new Worker(
        URL.createObjectURL(new Blob([`(${opfsWorkerMain.toString()})();`], { type: "text/javascript" })));
      this.pending = new Map();
      this.nextId = 1;
      this.names = new Map();
      this.written = [];
      this.worker.onmessage = (event) => {
        const { id, ok, reason } = event.data;
        const waiting = this.pending.get(id);
        this.pending.delete(id);
        if (ok) {
          waiting.resolve();
        } else {
          waiting.reject(new Error(reason));
        }
      };
      this.ready = this.ask({ request: "folder", name: this.folderName });
    }
    ask(message) {
      const id = this.nextId++;
      return new Promise((resolve, reject) => {
        this.pending.set(id, { resolve, reject });
        this.worker.postMessage({ id, ...message });
      });
    }
    async create(number, name) {
      await this.ready;
      this.names.set(number, name);
      await this.ask({ request: "create", number, name });
    }
    async write(number, piece) {
      await this.ask({ request: "write", number, piece });
    }
    async close(number) {
      await this.ask({ request: "close", number });
      const name = this.names.get(number);
      const root = await navigator.storage.getDirectory();
      const folder = await root.getDirectoryHandle(this.folderName);
      const blob = await (await folder.getFileHandle(name)).getFile();
      this.written.push({ name, blob });
      if (this.downloads) {
        await download(name, blob);
      }
    }
    async finish() {
      this.worker.terminate();
      return this.written;
    }
  }

  // Carries out a run's steps with `writer`, in the run's order: console text goes to
  // `show.text`, the bytes written so far to `show.bytes`. Returns the files written, or throws
  // with the name of the file whose write failed.
  async function carryOut(result, writer, show) {
    const total = result.steps.reduce((sum, step) => sum + (step.piece ? pieceSize(step.piece) : 0), 0);
    const names = new Map();
    let done = 0;
    show.bytes(0, total);
    for (const step of result.steps) {
      if (step.text !== undefined) {
        show.text(step.stream, step.text);
      } else if (step.create !== undefined) {
        names.set(step.create, step.name);
        await failsAs(step.name, () => writer.create(step.create, step.name));
      } else if (step.write !== undefined) {
        await failsAs(names.get(step.write), () => writer.write(step.write, step.piece));
        done += pieceSize(step.piece);
        show.bytes(done, total);
      } else if (step.close !== undefined) {
        await failsAs(names.get(step.close), () => writer.close(step.close));
      }
    }
    return writer.finish();
  }

  function pieceSize(piece) {
    return piece instanceof Blob ? piece.size : piece.length;
  }

  class WriteFailure extends Error {
    constructor(name, cause) {
      super(String(cause && cause.message ? cause.message : cause));
      this.fileName = name;
    }
  }

  async function failsAs(name, action) {
    try {
      await action();
    } catch (error) {
      throw new WriteFailure(name, error);
    }
  }

  // The writer this browser gets for a download that must not be held in memory: the private
  // folder where a worker can write it, else a Blob of the slices.
  function downloadWriter() {
    // Synchronous handles exist only in workers, where this window cannot see them; every
    // browser that has the private folder has them too.
    const privateFolder = typeof navigator.storage?.getDirectory === "function" &&
      typeof Worker === "function";
    const slicesStayOnDisk = typeof window.showSaveFilePicker === "function";
    if (privateFolder && !slicesStayOnDisk) {
      return new PrivateFolderWriter();
    }
    return new DownloadWriter();
  }

  return { DownloadWriter, PickedWriter, PrivateFolderWriter, WriteFailure, carryOut, downloadWriter };
})();
