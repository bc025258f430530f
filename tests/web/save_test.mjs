// Saving the rebuilt file into a file the user picks (Chromium's save picker), and the folder
// picker of the part files. A headless browser cannot answer a picker: the tests hand the page
// a file of its private folder where the picker would give one, with the bytes they choose.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { join } from "node:path";
import { readFileSync, writeFileSync } from "node:fs";
import {
  BROWSERS, pageSession, chooseFiles, clearDownloads, downloadedFiles, dropAndExamine, freshResult,
} from "./browser.mjs";
import { cutSet, run } from "./programs.mjs";

// Makes the page's save picker give a file named `name` of the private folder, holding `bytes`.
async function pickerGives(page, name, bytes) {
  await page.evaluate(async (fileName, base64) => {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle(fileName, { create: true });
    const writable = await handle.createWritable();
    await writable.write(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
    await writable.close();
    window.showSaveFilePicker = async () => handle;
  }, name, Buffer.from(bytes).toString("base64"));
}

async function savedBytes(page, name) {
  const base64 = await page.evaluate(async (fileName) => {
    const root = await navigator.storage.getDirectory();
    const bytes = new Uint8Array(await (await (await root.getFileHandle(fileName)).getFile()).arrayBuffer());
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }, name);
  return Buffer.from(base64, "base64");
}

// Runs in the page: writes 40 pieces into a file of the private folder through the picked
// file's writer, counting the bytes that each ended write put into the file, and reports what
// the file holds against the pieces and what the progress said meanwhile.
async function writeManyPieces(writers) {
  const source = new Blob([crypto.getRandomValues(new Uint8Array(65536))]);
  const random = new Blob(Array.from({ length: 160 }, () => source));
  const pieces = [];
  for (let i = 0; i < 40; i++) {
    pieces.push(Uint8Array.of(i, 255 - i));
    pieces.push(random.slice(i * 4099, i * 4099 + 8 * 1048576));
  }
  const root = await navigator.storage.getDirectory();
  const handle = await root.getFileHandle("PIECES.BIN", { create: true });
  let arrived = 0;
  let writes = 0;
  const counted = {
    createWritable: async () => {
      const writable = await handle.createWritable();
      return {
        write: async (data) => {
          await writable.write(data);
          writes += 1;
          arrived += data.size;
        },
        close: () => writable.close(),
        abort: () => writable.abort(),
      };
    },
  };
  const steps = [{ create: 0, name: "PIECES.BIN" }, ...pieces.map((piece) => ({ write: 0, piece })), { close: 0 }];
  const shown = [];
  const show = { text: () => {}, bytes: (done) => shown.push({ done, arrived }) };
  const written = await writers.carryOut({ steps }, new writers.PickedWriter({ fileHandle: counted }), show,
    new AbortController().signal);
  const file = await handle.getFile();
  const digest = async (bytes) => new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)).join();
  let offset = 0;
  let sameBytes = true;
  for (const piece of pieces) {
    const want = piece instanceof Blob ? await piece.arrayBuffer() : piece;
    const got = await file.slice(offset, offset + want.byteLength).arrayBuffer();
    sameBytes = sameBytes && got.byteLength === want.byteLength && (await digest(got)) === (await digest(want));
    offset += want.byteLength;
  }
  await root.removeEntry("PIECES.BIN");
  return {
    written, fileSize: file.size, total: offset, sameBytes, writes, pieces: pieces.length,
    aheadOfTheFile: shown.filter((at) => at.done > at.arrived).length,
    progressSteps: new Set(shown.map((at) => at.done)).size, last: shown[shown.length - 1].done,
  };
}

for (const browserName of BROWSERS) {
  describe(`picked files and folders in ${browserName}`, () => {
    const session = pageSession(browserName, { served: true });

    // Firefox's WebDriver BiDi cannot put a folder into a file chooser.
    it("rebuilds the parts of a picked folder", { skip: browserName === "firefox" }, async () => {
      const page = session.page;
      const { folder, source } = cutSet("ARCHIVE.ZIP", 50000);
      assert.match((await freshResult(page, "#join-verdict", () => chooseFiles(page, "#join-folder", [folder]))).kind,
        /\bgood\b/);
      clearDownloads(session.browser);
      await page.click("#join-download");
      const written = await downloadedFiles(session.browser, 1);
      assert.deepEqual(written.map((file) => file.name), ["ARCHIV.ZIP"]);
      assert.ok(written[0].bytes.equals(source));
    });

    it("rebuilds the parts of a folder dropped on a page from a web host", async () => {
      const page = session.page;
      const { parts, source } = cutSet("ARCHIVE.ZIP", 50000);
      const files = parts.map((part) => ({ name: `set/${part.name}`, bytes: part.bytes }));
      const verdict = await dropAndExamine(page, files);
      assert.match(verdict.text, /the set in set rebuilds ARCHIV\.ZIP/);
      clearDownloads(session.browser);
      await page.click("#join-download");
      const written = await downloadedFiles(session.browser, 1);
      assert.deepEqual(written.map((file) => file.name), ["ARCHIV.ZIP"]);
      assert.ok(written[0].bytes.equals(source));
    });

    it("offers the save picker only where the browser has one", async () => {
      const page = session.page;
      const hasPicker = await page.evaluate(() => typeof window.showSaveFilePicker === "function");
      const { parts } = cutSet("LETTER.DOC", 30000);
      await dropAndExamine(page, parts);
      assert.equal(await page.$eval("#join-save", (e) => e.hidden), !hasPicker);
      assert.equal(hasPicker, browserName === "chromium");
    });

    if (browserName !== "chromium") {
      return;
    }

    it("writes the rebuilt file into the picked file", async () => {
      const page = session.page;
      const { parts, source } = cutSet("LETTER.DOC", 30000);
      await dropAndExamine(page, parts);
      await pickerGives(page, "SAVED.DOC", Buffer.from("an older file, longer than nothing"));
      const done = await freshResult(page, "#join-done", () => page.click("#join-save"));
      assert.match(done.kind, /\bgood\b/);
      assert.equal(done.text, "Rebuilt: SAVED.DOC (30,000 bytes) is written.");
      assert.ok((await savedBytes(page, "SAVED.DOC")).equals(source));
    });

    // The writer gathers the pieces of a file into large writes: 40 pieces of 8 MiB (slices of
    // one random Blob at shifting offsets, with two-byte pieces between them, as headers come)
    // reach the picked file whole and in order, in fewer writes than pieces, and the progress
    // never counts a byte before the write that holds it has ended. The page keeps its scripts'
    // names to itself, so the writers' script runs here on its own.
    it("writes many pieces whole and in order, and shows only what is written", async () => {
      const writers = readFileSync(new URL("../../web/writers.js", import.meta.url), "utf8");
      const report = await session.page.evaluate(`(() => {\n${writers}\nreturn (${writeManyPieces})(PartsetWriters);\n})()`);
      assert.deepEqual(report.written, [{ name: "PIECES.BIN", size: report.total }]);
      assert.equal(report.fileSize, report.total);
      assert.ok(report.sameBytes, "the file differs from its pieces");
      assert.ok(report.writes > 1 && report.writes < report.pieces, `${report.writes} writes for ${report.pieces} pieces`);
      assert.equal(report.aheadOfTheFile, 0, "the progress counted bytes not yet written");
      assert.ok(report.progressSteps > 2, "the progress did not move before the end");
      assert.equal(report.last, report.total);
    });

    // The picked file stands beside the parts, so the joiner's own checks judge it.
    const refusedTargets = [
      { label: "part 02 itself", name: "LETTER02.spt", bytes: (parts) => parts[1].bytes, refusal: "would overwrite the part" },
      { label: "a copy of part 01", name: "COPY.spt", bytes: (parts) => parts[0].bytes, refusal: "holds a part of the set" },
    ];
    for (const target of refusedTargets) {
      it(`refuses ${target.label} as the file to save into, in the joiner's words`, async () => {
        const page = session.page;
        const { folder, parts } = cutSet("LETTER.DOC", 30000);
        await dropAndExamine(page, parts);
        const before = target.bytes(parts);
        await pickerGives(page, target.name, before);
        // sewpart sees the picked file beside the parts, as the page does
        writeFileSync(join(folder, target.name), before);
        const cli = run(folder, "sewpart", ["-filename", target.name, "LETTER01.spt"]);
        const refusal = cli.stderr;
        assert.ok(refusal.includes(target.refusal), refusal);
        const done = await freshResult(page, "#join-done", () => page.click("#join-save"));
        assert.match(done.kind, /\brefused\b/);
        assert.equal(done.text, `Nothing was written: ${target.name} is one of the parts, or holds one. Pick another file to save into.`);
        assert.equal(await page.$eval("#join-transcript", (e) => e.textContent), cli.stdout + cli.stderr);
        assert.ok((await savedBytes(page, target.name)).equals(before), "the picked file was changed");
      });
    }
  });
}
