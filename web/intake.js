// What the user hands the page: the files of a drop or of a pick, each with its path within
// what was dropped or picked (folder names and the file name, "/" between them), so that two
// files of one name in two folders stay two files. What could not be read is told, never
// dropped in silence.
const PartsetIntake = (() => {
  // A File of a file entry.
  function fileOfEntry(entry) {
    return new Promise((resolve, reject) => entry.file(resolve, reject));
  }

  // The next entries of a folder's reader; an empty list at its end.
  function nextEntries(reader) {
    return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
  }

  // Adds every file of `entry` (a file, or a folder and its subfolders) to `taken`, each with its
  // path, and the path of what could not be read to `unread`.
  async function takeEntry(entry, taken, unread) {
    const path = entry.fullPath.replace(/^\/+/, "");
    try {
      if (entry.isFile) {
        taken.push({ path, file: await fileOfEntry(entry) });
        return;
      }
      const reader = entry.createReader();
      for (let batch = await nextEntries(reader); batch.length > 0; batch = await nextEntries(reader)) {
        for (const child of batch) {
          await takeEntry(child, taken, unread);
        }
      }
    } catch (error) {
      unread.push({ path, folder: entry.isDirectory });
    }
  }

  // The files of a drop: { files: [{ path, file }], unread: [{ path, folder }] }. Each dropped
  // item is read as an entry (which gives folders and paths); where the browser refuses that
  // (Chromium refuses a page opened from disk, with an EncodingError), a dropped file is taken
  // as the drop hands it, and a dropped folder is told as unread. The drop's lists must be read
  // before the first wait, while the browser still lets the page see them.
  function filesOfDrop(dataTransfer) {
    const items = [...(dataTransfer.items || [])].filter((item) => item.kind === "file");
    const handed = [...dataTransfer.files];
    const entries = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
    return (async () => {
      const files = [];
      const unread = [];
      for (let index = 0; index < Math.max(entries.length, handed.length); index++) {
        const entry = entries[index];
        const file = handed[index];
        const taken = [];
        const failed = [];
        if (entry) {
          await takeEntry(entry, taken, failed);
        }
        if (entry && failed.length === 0) {
          files.push(...taken);
        } else if (file && !(entry && entry.isDirectory)) {
          files.push({ path: file.name, file });
        } else {
          unread.push({ path: entry ? entry.name : file.name, folder: true });
        }
      }
      return { files, unread };
    })();
  }

  // The files picked with `input` (a file chooser, or a folder chooser that gives each file its
  // path within the folder). The chooser is emptied, so that picking the same files again is a
  // new pick.
  function filesOfPick(input) {
    const files = [...input.files].map((file) => ({ path: file.webkitRelativePath || file.name, file }));
    input.value = "";
    return { files, unread: [] };
  }

  // True when a drag carries files (not text dragged into a field).
  function carriesFiles(dataTransfer) {
    return !dataTransfer || !dataTransfer.types || [...dataTransfer.types].includes("Files");
  }

  // Makes `zone` show that files are over it, and the whole window take a drop of files, handing
  // it to `take` of the zone that is shown: a file let go beside the zone is never opened by the
  // browser in the page's place.
  function acceptDrops(zones) {
    const shownZone = () => zones.find((zone) => zone.element.offsetParent !== null);
    window.addEventListener("dragover", (event) => {
      if (!carriesFiles(event.dataTransfer)) {
        return;
      }
      event.preventDefault();
      const zone = shownZone();
      for (const each of zones) {
        each.element.classList.toggle("over", each === zone);
      }
    });
    const leave = () => zones.forEach((zone) => zone.element.classList.remove("over"));
    window.addEventListener("dragleave", (event) => {
      if (event.relatedTarget === null) {
        leave();
      }
    });
    window.addEventListener("drop", (event) => {
      if (!carriesFiles(event.dataTransfer)) {
        return;
      }
      event.preventDefault();
      leave();
      const zone = shownZone();
      if (zone) {
        zone.take(filesOfDrop(event.dataTransfer));
      }
    });
  }

  return { filesOfPick, acceptDrops };
})();
