// The page for people who use a keyboard or a screen reader, and its controls' text, in each
// browser: in Chromium through its accessibility tree (DevTools' Accessibility.getFullAXTree),
// in Firefox, whose remote protocol gives no such tree, through the labels and roles the tree
// is made from.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { BROWSERS, pageSession, dropAndExamine } from "./browser.mjs";
import { cutSet } from "./programs.mjs";

const CONTROL_ROLES = new Set(["button", "textbox", "combobox", "progressbar", "checkbox", "radio", "slider", "spinbutton"]);

// Shows every part of both halves, progress lines included, as the page shows them in turn.
function showEverything(page) {
  return page.evaluate(() => {
    for (const element of document.querySelectorAll("section, section [hidden], details")) {
      element.hidden = false;
      if (element.tagName === "DETAILS") {
        element.open = true;
      }
    }
  });
}

async function accessibilityTree(page) {
  const session = page.devtools || (page.devtools = await page.createCDPSession());
  const { nodes } = await session.send("Accessibility.getFullAXTree");
  return nodes.filter((node) => !node.ignored).map((node) => ({
    role: node.role?.value,
    name: node.name?.value || "",
    properties: Object.fromEntries((node.properties || []).map((property) => [property.name, property.value.value])),
    domNode: node.backendDOMNodeId,
  }));
}

for (const browserName of BROWSERS) {
  describe(`accessibility in ${browserName}`, () => {
    const session = pageSession(browserName);

    it("announces a refusal in a live region, the words once", async () => {
      const page = session.page;
      const { parts } = cutSet("LETTER.DOC", 30000);
      await dropAndExamine(page, parts.filter((part) => part.name !== "LETTER02.spt"));
      const region = await page.$eval("#join-verdict", (e) => ({ role: e.getAttribute("role"), text: e.textContent }));
      assert.equal(region.role, "status");
      assert.equal(region.text, "LETTER.DOC cannot be rebuilt yet:Part 02 is missing: add LETTER02.spt.");
      if (browserName === "chromium") {
        const tree = await accessibilityTree(page);
        const statuses = tree.filter((node) => node.role === "status");
        assert.ok(statuses.some((node) => node.properties.live === "polite"), JSON.stringify(statuses));
      }
    });

    it("names every control once, and leaves the drop zone out of the keyboard's way", async () => {
      const page = session.page;
      await showEverything(page);
      const labels = await page.$$eval("input, select, progress", (controls) => controls.map((control) => ({
        id: control.id,
        labels: control.labels ? control.labels.length : 0,
        ariaLabel: control.hasAttribute("aria-label") ? 1 : 0,
      })));
      for (const control of labels) {
        assert.equal(control.labels + control.ariaLabel, 1, `${control.id} has ${control.labels} labels and ${control.ariaLabel} aria-label`);
      }
      const dropZones = await page.$$eval(".drop", (zones) => zones.map((zone) => zone.tabIndex));
      assert.deepEqual(dropZones, [-1, -1]);
      if (browserName !== "chromium") {
        return;
      }
      const tree = await accessibilityTree(page);
      const unnamed = tree.filter((node) => CONTROL_ROLES.has(node.role) && node.name.trim() === "");
      assert.deepEqual(unnamed, []);
      const names = tree.filter((node) => CONTROL_ROLES.has(node.role)).map((node) => `${node.role}: ${node.name}`);
      for (const expected of ["button: Pick part files…", "button: Pick a folder…", "button: pick it…",
        "progressbar: Checking the parts against the checksum list", "progressbar: Writing the rebuilt file",
        "progressbar: Writing the parts", "textbox: Rebuilt file name:", "textbox: Part size, in K of 1024 bytes:",
        "combobox: Common part sizes"]) {
        assert.ok(names.includes(expected), `no ${expected} among ${names.join("; ")}`);
      }
      await page.reload();
    });

    it("shows the whole text of every button and chooser", async () => {
      const page = session.page;
      await showEverything(page);
      const clipped = await page.$$eval("button, .pick, select", (controls) => controls
        .filter((control) => control.offsetParent !== null)
        .filter((control) => control.scrollWidth > control.clientWidth + 1 || control.scrollHeight > control.clientHeight + 1)
        .map((control) => control.id || control.textContent));
      assert.deepEqual(clipped, []);
      await page.reload();
    });
  });
}
