// The check against the set's checksum list in the page: every part hashed with the browser's
// SHA-256 and judged by the joiner's code, a damaged part or list refused in the joiner's words
// before a rebuild is offered.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { BROWSERS, pageSession, clearDownloads, downloadedFiles, dropFiles, shown } from "./browser.mjs";
import { cutSet, folderWith, run } from "./programs.mjs";

const REFUSED_PREFIX = "The set cannot be rebuilt: ";

function damaged(files, name, change) {
  return files.map((file) => (file.name === name ? { name, bytes: change(Buffer.from(file.bytes)) } : file));
}

for (const browserName of BROWSERS) {
  describe(`checksum list in ${browserName}`, () => {
    const session = pageSession(browserName);

    it("checks every part against the list, then rebuilds the file", async () => {
      const page = session.page;
      const { parts, source } = cutSet("LETTER.DOC", 30000, ["-checksum"]);
      assert.ok(parts.some((file) => file.name === "LETTER.sha256"), "cutpart wrote no list");
      await dropFiles(page, "#join-drop", [...parts].reverse());
      assert.match((await shown(page, "#join-verdict")).kind, /\bgood\b/);
      assert.equal(await page.$eval("#join-checksums", (e) => e.textContent),
        "LETTER01.spt: checksum matches\nLETTER02.spt: checksum matches\nLETTER03.spt: checksum matches\n");
      clearDownloads(session.browser);
      await page.click("#join-download");
      assert.match((await shown(page, "#join-done")).kind, /\bgood\b/);
      const written = await downloadedFiles(session.browser, 1);
      assert.deepEqual(written.map((file) => file.name), ["LETTER.DOC"]);
      assert.ok(written[0].bytes.equals(source));
    });

    const cases = [
      {
        label: "a part whose data changed, its size and header kept",
        change: (parts) => damaged(parts, "LETTER02.spt", (bytes) => { bytes[5000] ^= 1; return bytes; }),
        refusal: "does not match its checksum",
      },
      {
        label: "a list cut short",
        change: (parts) => damaged(parts, "LETTER.sha256", (bytes) => bytes.subarray(0, bytes.length - 1)),
        refusal: "is damaged",
      },
    ];
    for (const refused of cases) {
      it(`refuses ${refused.label} in the joiner's words, before writing`, async () => {
        const page = session.page;
        const parts = refused.change(cutSet("LETTER.DOC", 30000, ["-checksum"]).parts);
        const cli = run(folderWith(parts), "sewpart", ["LETTER01.spt"]);
        assert.ok(cli.stderr.includes(refused.refusal), cli.stderr);
        await dropFiles(page, "#join-drop", parts);
        const verdict = await shown(page, "#join-verdict");
        assert.match(verdict.kind, /\brefused\b/);
        assert.equal(verdict.text, REFUSED_PREFIX + cli.stderr);
        assert.equal(await page.$eval("#join-actions", (e) => e.hidden), true);
        assert.equal(await page.$eval("#join-progress-line", (e) => e.hidden), true);
      });
    }
  });
}
