// The check against the set's checksum list: every part the joiner reads is hashed with the
// browser's own SHA-256 (Web Crypto), and the joiner's code in the module judges the digest
// against the list beside part 01, with its own refusals. A part is at most 32 MiB, so each is
// hashed whole, one at a time.
const PartsetVerifier = (() => {
  async function digestOf(blob) {
    return new Uint8Array(await crypto.subtle.digest("SHA-256", await blob.arrayBuffer()));
  }

  // Checks the parts named `partNames` (in the set's order) of the set whose part 01 is
  // `firstPart`; `inputs` hold the parts and the lists. Shows a line per part in `pre`. Gives
  // { ok, refusal }: ok when there is no list for this set or every part matches.
  async function verify(inputs, partNames, firstPart, pre) {
    pre.textContent = "";
    for (const name of partNames) {
      const part = inputs.find((input) => input.name === name);
      const check = await PartsetModule.checkPart(inputs, firstPart, name, await digestOf(part.file));
      if (check.verdict === "noList") {
        PartsetView.appendText(pre, "output", "No checksum list of this set among the files: its parts were not checked.\n");
        return { ok: true, refusal: "" };
      }
      if (check.verdict === "matches") {
        PartsetView.appendText(pre, "output", `${name}: checksum matches\n`);
      } else {
        for (const line of check.printed) {
          PartsetView.appendText(pre, line.stream, line.text);
        }
        return { ok: false, refusal: PartsetView.refusalOf(check.printed) };
      }
    }
    return { ok: true, refusal: "" };
  }

  return { verify };
})();
