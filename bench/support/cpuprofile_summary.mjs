// Sums Chromium CPU profiles (.cpuprofile, as BENCH_PROFILE writes them): self time per function
// and per source file, heaviest first.
//   node bench/support/cpuprofile_summary.mjs [--maps <folder of .js.map files>] [--top N] a.cpuprofile…
// With --maps, a frame in a built chunk is named by its original file and line through the chunk's
// source map (matched by the chunk's file name).
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { TraceMap, originalPositionFor } from '../../ui/node_modules/@jridgewell/trace-mapping/dist/trace-mapping.mjs';

const args = process.argv.slice(2);
let mapsDir = null;
let top = 40;
const files = [];
for (let i = 0; i < args.length; i++) {
	if (args[i] === '--maps') mapsDir = args[++i];
	else if (args[i] === '--top') top = Number(args[++i]);
	else files.push(args[i]);
}

const maps = new Map();
async function loadMaps(dir) {
	for (const entry of await readdir(dir, { recursive: true })) {
		if (!entry.endsWith('.js.map')) continue;
		maps.set(path.basename(entry, '.map'), new TraceMap(JSON.parse(await readFile(path.join(dir, entry), 'utf8'))));
	}
}
if (mapsDir) await loadMaps(mapsDir);

const where = (frame) => {
	const chunk = frame.url ? path.basename(new URL(frame.url, 'http://x/').pathname) : '';
	const map = maps.get(chunk);
	if (map && frame.lineNumber >= 0) {
		const at = originalPositionFor(map, { line: frame.lineNumber + 1, column: frame.columnNumber });
		if (at.source) return { file: at.source.replace(/^(\.\.\/)+/, ''), name: at.name ?? frame.functionName, line: at.line };
	}
	return { file: chunk || '(native)', name: frame.functionName, line: frame.lineNumber + 1 };
};

const byFunction = new Map();
const byFile = new Map();
let total = 0;
for (const file of files) {
	const profile = JSON.parse(await readFile(file, 'utf8'));
	const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
	const self = new Map();
	for (let i = 0; i < profile.samples.length; i++) {
		const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
		self.set(profile.samples[i], (self.get(profile.samples[i]) ?? 0) + dt);
	}
	for (const [id, ms] of self) {
		const frame = nodes.get(id).callFrame;
		if (frame.functionName === '(idle)') continue;
		total += ms;
		const w = where(frame);
		const key = `${w.name || '(anonymous)'} ${w.file}:${w.line}`;
		byFunction.set(key, (byFunction.get(key) ?? 0) + ms);
		byFile.set(w.file, (byFile.get(w.file) ?? 0) + ms);
	}
}

const n = files.length;
const show = (title, table) => {
	console.log(`\n${title}`);
	for (const [key, ms] of [...table].sort((a, b) => b[1] - a[1]).slice(0, top)) console.log(`${(ms / n).toFixed(1).padStart(9)} ms  ${key}`);
};
console.log(`${n} profile(s), busy ${(total / n).toFixed(1)} ms each (idle left out)`);
show('self time per function (per profile)', byFunction);
show('self time per file (per profile)', byFile);
