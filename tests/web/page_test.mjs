// The page as a whole, in each browser: what it leaves in the window, and how the run's outcome
// reaches it.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { readdirSync, readFileSync } from "node:fs";
import { BROWSERS, pageSession } from "./browser.mjs";

// The names that the page's scripts declare at their top level: inside the page's one script
// they belong to its function, and the window sees none of them.
function topLevelNames() {
  const folder = new URL("../../web/", import.meta.url);
  return readdirSync(folder).filter((file) => file.endsWith(".js")).flatMap((file) =>
    [...readFileSync(new URL(file, folder), "utf8").matchAll(/^(?:const|let|var|function|class) (\w+)/gm)]
      .map((match) => match[1]));
}

for (const browserName of BROWSERS) {
  describe(`the page in ${browserName}`, () => {
    const session = pageSession(browserName);

    it("adds no name of its own to the window", async () => {
      const page = session.page;
      const added = await page.evaluate(() => {
        const frame = document.createElement("iframe");
        document.body.appendChild(frame);
        const own = new Set(Object.getOwnPropertyNames(frame.contentWindow));
        frame.remove();
        return Object.getOwnPropertyNames(window).filter((name) => !own.has(name));
      });
      assert.deepEqual(added, []);
      const names = topLevelNames();
      assert.ok(names.includes("PartsetModule") && names.includes("opfsWorkerMain"), names.join(" "));
      const seen = await page.evaluate((list) => list.filter((name) => {
        try {
          return (0, eval)(`typeof ${name}`) !== "undefined";
        } catch {
          return true;
        }
      }), names);
      assert.deepEqual(seen, []);
    });
  });
}
