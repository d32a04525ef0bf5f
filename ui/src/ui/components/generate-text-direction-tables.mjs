// Writes the code point ranges that text-direction detection needs, read
// from the Unicode Character Database of Debian's unicode-data package:
// general categories P* and S* (skipped) and the right-to-left scripts.
//   node generate-text-direction-tables.mjs <ucd folder> <output.inc>
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [ucd, output] = process.argv.slice(2);
const RTL_SCRIPTS = new Set(['Hebrew', 'Arabic', 'Syriac', 'Thaana', 'Nko', 'Samaritan', 'Mandaic', 'Adlam', 'Phoenician', 'Lydian']);

function merge(ranges) {
  ranges.sort((a, b) => a[0] - b[0]);
  const out = [];
  for (const [first, last] of ranges) {
    const previous = out[out.length - 1];
    if (previous && first <= previous[1] + 1) previous[1] = Math.max(previous[1], last);
    else out.push([first, last]);
  }
  return out;
}

function categoryRanges() {
  const ranges = [];
  let rangeStart = null;
  for (const line of readFileSync(join(ucd, 'UnicodeData.txt'), 'utf8').split('\n')) {
    const fields = line.split(';');
    if (fields.length < 3) continue;
    const code = parseInt(fields[0], 16);
    const wanted = fields[2][0] === 'P' || fields[2][0] === 'S';
    if (fields[1].endsWith(', First>')) { rangeStart = code; continue; }
    const first = fields[1].endsWith(', Last>') ? rangeStart : code;
    if (wanted) ranges.push([first, code]);
  }
  return merge(ranges);
}

function scriptRanges() {
  const ranges = [];
  for (const line of readFileSync(join(ucd, 'Scripts.txt'), 'utf8').split('\n')) {
    const match = /^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*(\w+)/.exec(line);
    if (!match || !RTL_SCRIPTS.has(match[3])) continue;
    ranges.push([parseInt(match[1], 16), parseInt(match[2] ?? match[1], 16)]);
  }
  return merge(ranges);
}

const hex = (n) => '0x' + n.toString(16).toUpperCase();
const table = (name, ranges) =>
  `inline constexpr CodePointRange ${name}[] = {\n` + ranges.map(([a, b]) => `    { ${hex(a)}, ${hex(b)} },`).join('\n') + '\n};\n';

writeFileSync(output, '// Generated from the Unicode Character Database; do not edit.\n'
  + table('PUNCTUATION_AND_SYMBOL_RANGES', categoryRanges()) + table('RTL_SCRIPT_RANGES', scriptRanges()));
