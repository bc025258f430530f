// Where the page writes what a run made: a download of a Blob composed of the slices, a file
// or folder the user picked (File System Access), or the browser's private folder through a
// worker, then a download of the file written there. Each writer takes the run's steps through
// create, write and close, ends with finish, which gives the files written, and with abandon
// when the user cancels; write and close give how many bytes they have put in place, which is
// what the progress shows. `handsToDownloads` tells whether the files end as downloads, which
// the browser saves on its own after the page is done; `progressWords` what its progress counts.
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
  // refers to the slices of the dropped files; Firefox would copy it into memory.
  class DownloadWriter {
    constructor() {
      this.files = new Map();
      this.written = [];
      this.handsToDownloads = true;
      this.progressWords = "handed to the browser";
    }
    async create(number, name) {
      this.files.set(number, { name, pieces: [] });
    }
    async write(number, piece) {
      this.files.get(number).pieces.push(piece);
      return pieceSize(piece);
    }
    async close(number) {
      const file = this.files.get(number);
      const blob = new Blob(file.pieces, { type: "application/octet-stream" });
      this.written.push({ name: file.name, size: blob.size });
      await download(file.name, blob, DOWNLOAD_SPACING_MS);
      return 0;
    }
    async finish() {
      return this.written;
    }
    async abandon() {}
  }

  // Chromium copies each write into a picked file in a round of its own, 32 KiB at a time, and
  // a file written as one Blob of all its pieces is saved sooner than one written piece by
  // piece (about an eighth sooner for 1 GiB in 33 parts on a loaded machine). The page cannot
  // see how far a write has come, so the pieces of a file are gathered into writes of at least
  // this many bytes: few writes, and a progress that still moves a few times a gigabyte.
  const GATHERED_WRITE_BYTES = 256 * 1048576;

  // Writes into a file the user picked (`fileHandle`, for a join) or into files created in a
  // folder the user picked (`folderHandle`, for a cut), through createWritable, which writes
  // beside the file and puts the new bytes in its place only at the close: a write that is
  // abandoned leaves the file as it was.
  class PickedWriter {
    constructor({ fileHandle = null, folderHandle = null }) {
      this.fileHandle = fileHandle;
      this.folderHandle = folderHandle;
      this.files = new Map();
      this.written = [];
      this.handsToDownloads = false;
      this.progressWords = "written";
    }
    async create(number, name) {
      const handle = this.fileHandle || (await this.folderHandle.getFileHandle(name, { create: true }));
      const writable = await handle.createWritable();
      this.files.set(number, { name, handle, writable, size: 0, gathered: [], gatheredSize: 0 });
    }
    async write(number, piece) {
      const file = this.files.get(number);
      file.gathered.push(piece);
      file.gatheredSize += pieceSize(piece);
      return file.gatheredSize >= GATHERED_WRITE_BYTES ? this.writeGathered(file) : 0;
    }
    async writeGathered(file) {
      const size = file.gatheredSize;
      if (size === 0) {
        return 0;
      }
      const blob = new Blob(file.gathered);
      file.gathered = [];
      file.gatheredSize = 0;
      await file.writable.write(blob);
      file.size += size;
      return size;
    }
    async close(number) {
      const file = this.files.get(number);
      const size = await this.writeGathered(file);
      this.files.delete(number);
      await file.writable.close();
      this.written.push({ name: file.name, size: file.size });
      return size;
    }
    async finish() {
      return this.written;
    }
    async abandon() {
      for (const file of this.files.values()) {
        await file.writable.abort().catch(() => {});
      }
      this.files.clear();
    }
  }

  // The browser's private folder (origin private file system) of this page: one folder per open
  // page, held by a lock of its name while the page is open, so that a page opening later can
  // tell a folder that a closed page left behind, and remove it.
  const PRIVATE_FOLDER_PREFIX = "partset-output";
  // How long a copy stays in the private folder after its download is handed to the browser:
  // the browser opens the file it downloads within this time, and reads it to its end even
  // after the copy's name is removed.
  const PRIVATE_COPY_KEPT_MS = 5000;
  let privateFolderName = null;

  function pageFolderName() {
    if (!privateFolderName) {
      privateFolderName = `${PRIVATE_FOLDER_PREFIX}-${crypto.randomUUID()}`;
      if (navigator.locks) {
        navigator.locks.request(privateFolderName, () => new Promise(() => {}));
      }
    }
    return privateFolderName;
  }

  async function privateRoot() {
    return navigator.storage.getDirectory();
  }

  // Removes `name` from `folder`, again a little later while the browser still holds it.
  async function removeWhenFree(folder, name, attemptsLeft = 20) {
    try {
      await folder.removeEntry(name, { recursive: true });
    } catch (error) {
      if (error.name !== "NotFoundError" && attemptsLeft > 0) {
        setTimeout(() => removeWhenFree(folder, name, attemptsLeft - 1), PRIVATE_COPY_KEPT_MS);
      }
    }
  }

  // Removes the private folders that pages now closed left behind (a copy whose download the
  // browser had taken, or a rebuild stopped by the page's close). Chromium keeps no private
  // folder for a page opened from disk, and refuses to show one.
  async function removeLeftCopies() {
    let root;
    try {
      root = await privateRoot();
    } catch (error) {
      return;
    }
    for await (const name of root.keys()) {
      if (!name.startsWith(PRIVATE_FOLDER_PREFIX) || name === privateFolderName) {
        continue;
      }
      if (!navigator.locks) {
        await removeWhenFree(root, name);
        continue;
      }
      await navigator.locks.request(name, { ifAvailable: true }, (lock) => (lock ? removeWhenFree(root, name) : null));
    }
  }

  // Writes each file in the browser's private folder through a worker, then offers it as a
  // download of the file written there: the file is never held in memory whole. The copy is
  // removed once the browser has taken the download.
  class PrivateFolderWriter {
    constructor() {
      this.folderName = pageFolderName();
      this.worker = new Worker(
        URL.createObjectURL(new Blob([`(${opfsWorkerMain.toString()})();`], { type: "text/javascript" })));
      this.pending = new Map();
      this.nextId = 1;
      this.names = new Map();
      this.written = [];
      this.handsToDownloads = true;
      this.progressWords = "written into the browser's private storage";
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
    async folder() {
      return (await privateRoot()).getDirectoryHandle(this.folderName);
    }
    async create(number, name) {
      await this.ready;
      this.names.set(number, name);
      await this.ask({ request: "create", number, name });
    }
    async write(number, piece) {
      await this.ask({ request: "write", number, piece });
      return pieceSize(piece);
    }
    async close(number) {
      await this.ask({ request: "close", number });
      const name = this.names.get(number);
      const folder = await this.folder();
      const file = await (await folder.getFileHandle(name)).getFile();
      this.written.push({ name, size: file.size });
      await download(name, file);
      setTimeout(() => removeWhenFree(folder, name), PRIVATE_COPY_KEPT_MS);
      return 0;
    }
    async finish() {
      this.worker.terminate();
      return this.written;
    }
    async abandon() {
      this.worker.terminate();
      await this.ready.catch(() => {});
      await removeWhenFree(await privateRoot(), this.folderName);
    }
  }

  // Carries out a run's steps with `writer`, in the run's order: console text goes to
  // `show.text`, the bytes written so far to `show.bytes`. Returns the files written, or throws
  // with the name of the file whose write failed; when `signal` is aborted, abandons the writer
  // and throws a Cancelled.
  async function carryOut(result, writer, show, signal) {
    const total = result.steps.reduce((sum, step) => sum + (step.piece ? pieceSize(step.piece) : 0), 0);
    const names = new Map();
    let done = 0;
    show.bytes(0, total);
    for (const step of result.steps) {
      if (signal.aborted) {
        await writer.abandon();
        throw new PartsetView.Cancelled();
      }
      if (step.text !== undefined) {
        show.text(step.stream, step.text);
      } else if (step.create !== undefined) {
        names.set(step.create, step.name);
        await failsAs(step.name, () => writer.create(step.create, step.name));
      } else if (step.write !== undefined) {
        done += await failsAs(names.get(step.write), () => writer.write(step.write, step.piece));
        show.bytes(done, total);
      } else if (step.close !== undefined) {
        done += await failsAs(names.get(step.close), () => writer.close(step.close));
        show.bytes(done, total);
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
      return await action();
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

  return { PickedWriter, carryOut, downloadWriter, removeLeftCopies };
})();
