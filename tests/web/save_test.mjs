// Saving the rebuilt file into a file the user picks (Chromium's save picker), and the folder
// picker of the part files. A headless browser cannot answer a picker: the tests hand the page
// a file of its private folder where the picker would give one, with the bytes they choose.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { join } from "node:path";
import { writeFileSync } from "node:fs";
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
