// Sums a Chromium performance trace (as BENCH_TRACE writes them) on the page's main thread, from
// the "bench-step-start" mark to "bench-step-end": time per kind of event (style, layout, paint,
// script compile and run, parse), self time so nested events count once, and the longest tasks.
//   node bench/support/trace_summary.mjs a.trace.json…
import { readFile } from 'node:fs/promises';

for (const file of process.argv.slice(2)) {
	const { traceEvents } = JSON.parse(await readFile(file, 'utf8'));
	const mark = (name) => traceEvents.find((e) => e.name === name && e.cat.includes('blink.user_timing'));
	const start = mark('bench-step-start');
	const end = mark('bench-step-end');
	if (!start) throw new Error(`${file}: no bench-step-start mark`);
	const thread = traceEvents.filter((e) => e.pid === start.pid && e.tid === start.tid && e.ph === 'X' && e.ts >= start.ts && (!end || e.ts <= end.ts));
	// Self time: each event's duration less its children's on the same thread.
	thread.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
	const self = new Map();
	const stack = [];
	for (const e of thread) {
		while (stack.length && stack[stack.length - 1].ts + stack[stack.length - 1].dur <= e.ts) stack.pop();
		const parent = stack[stack.length - 1];
		if (parent) self.set(parent, (self.get(parent) ?? parent.dur) - e.dur);
		self.set(e, e.dur);
		stack.push(e);
	}
	const byName = new Map();
	for (const e of thread) if (e.name !== 'RunTask' && e.name !== 'ThreadControllerImpl::RunTask') byName.set(e.name, (byName.get(e.name) ?? 0) + Math.max(0, self.get(e) ?? 0));
	const span = ((end?.ts ?? thread.at(-1)?.ts ?? start.ts) - start.ts) / 1000;
	console.log(`${file}: ${span.toFixed(1)} ms from the step's start`);
	for (const [name, us] of [...byName].sort((a, b) => b[1] - a[1]).slice(0, 18)) console.log(`  ${(us / 1000).toFixed(1).padStart(8)} ms  ${name}`);
	const tasks = thread.filter((e) => e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask').sort((a, b) => b.dur - a.dur).slice(0, 8);
	console.log('  longest tasks (start after the step\'s start, duration):');
	for (const t of tasks.sort((a, b) => a.ts - b.ts)) console.log(`    +${((t.ts - start.ts) / 1000).toFixed(1)} ms  ${(t.dur / 1000).toFixed(1)} ms`);
}
