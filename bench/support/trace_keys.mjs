// Sums a Chromium performance trace of typed keys (as BENCH_TRACE writes them) key by key: the page's
// main-thread time from each keydown to the next one, split into script, collection, style, layout,
// pre-paint and paint (self time, so nested events count once).
//   node bench/support/trace_keys.mjs a.trace.json…
import { readFile } from 'node:fs/promises';

const KINDS = [
	['gc', /GC|Scavenge|MarkCompact/],
	['style', /^(UpdateLayoutTree|RecalculateStyles|ParseAuthorStyleSheet)$/],
	['layout', /^(Layout|UpdateLayout|IntersectionObserverController::computeIntersections|ResizeObserverController::broadcast)$/],
	['prepaint', /^(PrePaint|UpdateLayerTree|Layerize|Commit)$/],
	['paint', /^(Paint|PaintImage|RasterTask|CompositeLayers)$/]
];
const kindOf = (name) => KINDS.find(([, re]) => re.test(name))?.[0] ?? 'script';

for (const file of process.argv.slice(2)) {
	const text = await readFile(file, 'utf8');
	const { traceEvents } = JSON.parse(text.startsWith('[') ? `{"traceEvents":${text.replace(/,\s*$/, '')}]}` : text);
	const keydowns = traceEvents.filter((e) => e.name === 'EventDispatch' && e.args?.data?.type === 'keydown').sort((a, b) => a.ts - b.ts);
	if (!keydowns.length) throw new Error(`${file}: no keydown`);
	const { pid, tid } = keydowns[0];
	const thread = traceEvents.filter((e) => e.pid === pid && e.tid === tid && e.ph === 'X' && e.dur !== undefined).sort((a, b) => a.ts - b.ts || b.dur - a.dur);
	const self = new Map();
	const stack = [];
	for (const e of thread) {
		while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
		const parent = stack.at(-1);
		if (parent) self.set(parent, self.get(parent) - e.dur);
		self.set(e, e.dur);
		stack.push(e);
	}
	const rows = keydowns.map((k, i) => {
		const until = keydowns[i + 1]?.ts ?? k.ts + 200_000;
		const sums = { script: 0, gc: 0, style: 0, layout: 0, prepaint: 0, paint: 0 };
		for (const e of thread) {
			if (e.ts < k.ts || e.ts >= until || e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask') continue;
			sums[kindOf(e.name)] += Math.max(0, self.get(e)) / 1000;
		}
		const total = Object.values(sums).reduce((a, b) => a + b, 0);
		return { i, total, sums };
	});
	console.log(`${file}: ${keydowns.length} keys; main-thread ms from each keydown to the next`);
	for (const r of rows) console.log(`  ${String(r.i).padStart(3)} ${r.total.toFixed(1).padStart(6)}  ` + Object.entries(r.sums).map(([k, v]) => `${k} ${v.toFixed(1)}`).join('  '));
}
