// The page in use, in each browser: a name typed while the parts are being checked, a check or
// a write cancelled, a reload, and the private copy that Firefox's download is made from,
// removed once the browser has taken it (and at load, when a closed page left one).
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { join } from "node:path";
import { readdirSync } from "node:fs";
import {
  BROWSERS, pageSession, chooseFiles, clearDownloads, downloadedFiles, freshResult, shown,
} from "./browser.mjs";
import { cutSet } from "./programs.mjs";

// A set of 10 parts of 8 MiB with its checksum list: its check takes long enough to be caught.
let bigSet = null;
function largeSet() {
  bigSet = bigSet || cutSet("LARGE.BIN", 80 * 1048576 - 4096, ["-filesize", "8192", "-checksum"], 31);
  return { ...bigSet, paths: bigSet.parts.map((part) => join(bigSet.folder, part.name)) };
}

// Picks the large set and, as soon as its check shows, runs `during` in the page; gives
// whether the check was still under way then.
async function duringTheCheck(page, during) {
  await page.$eval("#join-verdict", (element) => { element.hidden = true; });
  await chooseFiles(page, "#join-files", largeSet().paths);
  await page.waitForFunction(() => !document.getElementById("join-check-line").hidden, { timeout: 30000, polling: 5 });
  return page.evaluate(during);
}

// The names of the files in the page's private folder (origin private file system), in every
// folder of it.
function privateFiles(page) {
  return page.evaluate(async () => {
    const names = [];
    // The page may remove a folder while it is walked here: then it holds nothing.
    const walk = async (folder, prefix) => {
      try {
        for await (const [name, handle] of folder.entries()) {
          if (handle.kind === "directory") {
            await walk(handle, `${prefix}${name}/`);
          } else {
            names.push(`${prefix}${name}`);
          }
        }
      } catch (error) {
        if (error.name !== "NotFoundError") {
          throw error;
        }
      }
    };
    await walk(await navigator.storage.getDirectory(), "");
    return names;
  });
}

async function waitUntil(condition, timeout = 20000) {
  for (let waited = 0; waited < timeout; waited += 200) {
    if (await condition()) {
      return true;
    }
    await new Promise((done) => setTimeout(done, 200));
  }
  return false;
}

for (const browserName of BROWSERS) {
  describe(`the page in use in ${browserName}`, () => {
    const session = pageSession(browserName);
    const firefox = browserName === "firefox";

    it("shows the results of the name typed last when it is typed during the check", async () => {
      const page = session.page;
      const under = await duringTheCheck(page, () => {
        const stillChecking = !document.getElementById("join-check-line").hidden;
        const field = document.getElementById("join-filename");
        field.value = "OTHER.BIN";
        field.dispatchEvent(new Event("change"));
        return stillChecking;
      });
      assert.equal(under, true, "the check ended before the name was typed");
      const verdict = await shown(page, "#join-verdict", 60000);
      assert.match(verdict.text, /every part matches the checksum list LARGE\.sha256: the set rebuilds OTHER\.BIN/);
      const lines = (await page.$eval("#join-checksums", (e) => e.textContent)).split("\n").filter(Boolean);
      assert.deepEqual(lines, largeSet().parts.filter((part) => part.name.endsWith(".spt"))
        .map((part) => `${part.name}: checksum matches`));
      assert.match(await page.$eval("#join-report", (e) => e.textContent), /Output filename is OTHER\.BIN/);
    });

    it("stops the check when it is cancelled, and offers no rebuild", async () => {
      const page = session.page;
      await duringTheCheck(page, () => document.getElementById("join-check-cancel").click());
      const verdict = await shown(page, "#join-verdict");
      assert.match(verdict.kind, /\bnotice\b/);
      assert.equal(verdict.text, "The check against the checksum list was cancelled: drop or pick the files again to check them.");
      assert.equal(await page.$eval("#join-actions", (e) => e.hidden), true);
      assert.equal(await page.$eval("#join-check-line", (e) => e.hidden), true);
    });

    it("starts clean after a reload", async () => {
      const page = session.page;
      await page.type("#join-filename", "TYPED.TXT");
      await page.reload();
      assert.equal(await page.$eval("#join-filename", (e) => e.value), "");
      assert.equal(await page.$eval("#join-set", (e) => e.hidden), true);
    });

    it("removes the private copy once the download has it, and writes no download when cancelled", { skip: !firefox }, async () => {
      const page = session.page;
      const set = largeSet();
      await freshResult(page, "#join-verdict", () => chooseFiles(page, "#join-files", set.paths), 60000);
      clearDownloads(session.browser);
      await page.click("#join-download");
      const written = await downloadedFiles(session.browser, 1, 120000);
      assert.deepEqual(written.map((file) => file.name), ["LARGE.BIN"]);
      assert.ok(written[0].bytes.equals(set.source), "the download differs from the source");
      assert.ok(await waitUntil(async () => (await privateFiles(page)).length === 0),
        `the private folder still holds ${await privateFiles(page)}`);

      clearDownloads(session.browser);
      await page.click("#join-download");
      await page.waitForFunction(() => !document.getElementById("join-progress-line").hidden, { polling: 5 });
      await page.click("#join-write-cancel");
      const done = await shown(page, "#join-done", 120000);
      assert.equal(done.text, "Cancelled: LARGE.BIN was not written.");
      assert.ok(await waitUntil(async () => (await privateFiles(page)).length === 0));
      assert.deepEqual(readdirSync(session.browser.downloads), []);
    });

    it("removes at load the private copy that a closed page left behind", { skip: !firefox }, async () => {
      const page = session.page;
      await page.evaluate(async () => {
        const root = await navigator.storage.getDirectory();
        const left = await root.getDirectoryHandle("partset-output-left-by-a-closed-page", { create: true });
        const writable = await (await left.getFileHandle("OLD.BIN", { create: true })).createWritable();
        await writable.write(new Uint8Array(1000));
        await writable.close();
      });
      assert.deepEqual(await privateFiles(page), ["partset-output-left-by-a-closed-page/OLD.BIN"]);
      await page.reload();
      assert.ok(await waitUntil(async () => (await privateFiles(page)).length === 0));
    });
  });
}
