// The "nav" trace's steps, printed in this order with these labels and numbers.
import { summaryNotes, type Perf, type PerfSummaryRow, type PerfTraceRecord } from '$lib/app/debug/perf';

export const NAVIGATION_STEPS: readonly (readonly [step: string, label: string, number: string])[] = [
	['path-commit', 'Path commit', '1'],
	['workspace-resolve-context', 'Workspace · resolve context', '2.1'],
	['workspace-reconcile', 'Workspace · reconcile', '2.2'],
	['workspace-fetch-data', 'Workspace · fetch schema/files', '2.3'],
	['workspace-merge-tags', 'Workspace · merge tags index', '2.4'],
	['workspace-register-known', 'Workspace · register known workspace', '2.5'],
	['workspace-sync-columns', 'Workspace · sync columns', '2.6'],
	['workspace-bind-views', 'Workspace · bind saved views', '2.7'],
	['workspace-clear', 'Workspace · clear context', '2.8'],
	['workspace-view-fallback', 'Workspace · view fallback', '2.9'],
	['workspace-load', 'Workspace load (total)', '2.95'],
	['saved-view-bind', 'Saved view bind', '3'],
	['listing-load', 'Listing load', '4'],
	['read-directory', 'Read directory', '5'],
	['pane-sync', 'Pane sync', '6'],
	['paint-wait', 'Paint wait', '7'],
	['total', 'Total', '8']
];

const stepOrder = (name: string) => NAVIGATION_STEPS.findIndex(([step]) => step === name);

/** The navigation's steps in their fixed order; steps it does not know follow in the order they came. */
export function navigationSummaryRows(trace: PerfTraceRecord, status: string, error: string | undefined): PerfSummaryRow[] {
	const steps = trace.steps
		.map((step, i) => ({ step, at: stepOrder(step.name) >= 0 ? stepOrder(step.name) : NAVIGATION_STEPS.length + i }))
		.sort((a, b) => a.at - b.at);
	return steps.map(({ step, at }) => {
		const known = NAVIGATION_STEPS[at];
		const isTotal = step.name === 'total';
		return {
			'#': known ? known[2] : '',
			step: known ? known[1] : step.name,
			ms: step.ms,
			status: typeof step.metadata?.status === 'string' ? step.metadata.status : isTotal ? status : 'ok',
			notes: summaryNotes(step.metadata, isTotal ? error : undefined)
		};
	});
}

/** `perf` whose traces print the navigation rows. */
export function navigationTracePerf<P extends Pick<Perf, 'startTrace'>>(perf: P): P {
	return {
		...perf,
		startTrace: (scope, name, metadata, options) =>
			perf.startTrace(scope, name, metadata, { formatSummaryRows: navigationSummaryRows, ...options })
	};
}
