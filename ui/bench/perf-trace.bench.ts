// @vitest-environment node
// Performance traces: with traces off an instrumentation call costs what an empty function call
// costs (goal: within 2x, ratio printed); with traces on, one 16-step navigation trace.
import { bench, describe } from 'vitest';
import { createPerf, defaultPerfEnvironment, type PerfTrace } from '../src/lib/app/debug/perf';
import { navigationSummaryRows, NAVIGATION_STEPS } from '../src/lib/explorer/navigation/navigation-trace';

const off = createPerf({ development: false, enabled: false, scopes: '', detail: false, slowMs: '' });
const quiet = { groupCollapsed() {}, groupEnd() {}, log() {}, error() {}, table() {} };
const on = createPerf({ development: true, enabled: true, scopes: 'nav', detail: true, slowMs: '' }, { ...defaultPerfEnvironment(), console: quiet });

const empty: (scope: string, name: string) => PerfTrace | null = () => null;
const STEPS = NAVIGATION_STEPS.slice(0, 16).map(([step]) => step);

let sink: unknown = null;
const offCall = () => {
	const trace = off.startTrace('nav', 'navigateTo');
	trace?.mark('listing-load-start');
	sink = trace;
};
const emptyCall = () => {
	const trace = empty('nav', 'navigateTo');
	trace?.mark('listing-load-start');
	sink = trace;
};

// One loop per function, so neither shares the other's call-site feedback.
function offNsPerCall(calls: number): number {
	const started = process.hrtime.bigint();
	for (let i = 0; i < calls; i++) offCall();
	return Number(process.hrtime.bigint() - started) / calls;
}

function emptyNsPerCall(calls: number): number {
	const started = process.hrtime.bigint();
	for (let i = 0; i < calls; i++) emptyCall();
	return Number(process.hrtime.bigint() - started) / calls;
}

{
	const CALLS = 5_000_000;
	const emptyNs: number[] = [];
	const offNs: number[] = [];
	for (let round = 0; round < 7; round++) {
		emptyNs.push(emptyNsPerCall(CALLS));
		offNs.push(offNsPerCall(CALLS));
	}
	const best = (list: number[]) => Math.min(...list.slice(2));
	console.log(
		`traces off: instrumentation call ${best(offNs).toFixed(2)} ns, empty function ${best(emptyNs).toFixed(2)} ns, ` +
			`ratio ${(best(offNs) / best(emptyNs)).toFixed(2)}x (goal: within 2x)`
	);
}

describe('performance traces', () => {
	bench('traces off: start and mark (1,000 calls)', () => {
		for (let i = 0; i < 1000; i++) offCall();
	});
	bench('empty function (1,000 calls)', () => {
		for (let i = 0; i < 1000; i++) emptyCall();
	});
	bench('traces on: one 16-step trace, printed', () => {
		const trace = on.startTrace('nav', 'navigateTo /bench', { path: '/bench' }, { formatSummaryRows: navigationSummaryRows })!;
		for (const step of STEPS) {
			trace.mark(`${step}-start`);
			trace.measure(step, `${step}-start`);
		}
		trace.end({ status: 'ok' });
		sink = trace;
	});
});

export { sink };
