// Traces of the core's metadata timings and of Workspace Folder runtime work.
import { errorText, startTrace as pageStartTrace, isPerfScopeEnabled as pageScopeEnabled, type Perf } from './perf';

export const METADATA_METRIC_EVENT = 'metadata-extraction-metric';

/** The payload of "metadata-extraction-metric". */
export interface MetadataExtractionMetric {
	path: string;
	lane: string;
	extractor: string;
	queueWaitMs: number;
	blockingWaitMs: number;
	cacheReadMs: number;
	extractionMs: number;
	cacheWriteMs: number;
	queued: number;
	active: number;
	cacheHit: boolean;
	inFlightReuse: boolean;
	timedOut: boolean;
	fileSize: number;
	outcome: string;
}

type TracePerf = Pick<Perf, 'startTrace' | 'isPerfScopeEnabled'>;
const pagePerf: TracePerf = { startTrace: pageStartTrace, isPerfScopeEnabled: pageScopeEnabled };

const ms = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

/** One trace per metric event, its one step the request's whole time. */
export function traceMetadataMetric(metric: MetadataExtractionMetric, perf: TracePerf = pagePerf): void {
	const trace = perf.startTrace('metadata', `${metric.extractor} ${metric.lane}`, { path: metric.path });
	if (!trace) return;
	const total = ms(metric.queueWaitMs) + ms(metric.blockingWaitMs) + ms(metric.cacheReadMs) + ms(metric.extractionMs) + ms(metric.cacheWriteMs);
	trace.logStep('total', total, { ...metric });
	trace.end({ status: metric.outcome });
}

type Listen = <T>(event: string, handler: (payload: T) => void) => Promise<() => void>;

/** Listens to the core's metadata timings only while the "metadata" scope is traced; answers how to stop. */
export function installMetadataMetricListener(listen: Listen, perf: TracePerf = pagePerf): Promise<() => void> | null {
	if (!perf.isPerfScopeEnabled('metadata')) return null;
	return listen<MetadataExtractionMetric>(METADATA_METRIC_EVENT, (metric) => {
		if (metric && typeof metric === 'object') traceMetadataMetric(metric, perf);
	}).catch((err) => {
		console.warn(`Could not listen to ${METADATA_METRIC_EVENT}: ${errorText(err)}`);
		return () => {};
	});
}

/** One piece of Workspace Folder runtime work. */
export interface WorkspaceRuntimeMetric {
	metric: string;
	workspaceId?: string | null;
	durationMs?: number;
	count?: number;
	requestedCells?: number;
	returnedCells?: number;
	entriesWalked?: number;
	bytesHashed?: number;
}

export interface WorkspaceRuntimeTotals {
	events: number;
	count: number;
	requestedCells: number;
	returnedCells: number;
	entriesWalked: number;
	bytesHashed: number;
}

/** Running totals per metric and Workspace Folder, each event printed as a trace. */
export class WorkspaceRuntimeMetrics {
	readonly #totals = new Map<string, WorkspaceRuntimeTotals>();
	readonly #perf: TracePerf;

	constructor(perf: TracePerf = pagePerf) {
		this.#perf = perf;
	}

	record(metric: WorkspaceRuntimeMetric): void {
		if (!this.#perf.isPerfScopeEnabled('workspace-runtime')) return;
		const workspace = metric.workspaceId || 'unscoped';
		const key = `${metric.metric}\u0000${workspace}`;
		const t = this.#totals.get(key) ?? { events: 0, count: 0, requestedCells: 0, returnedCells: 0, entriesWalked: 0, bytesHashed: 0 };
		const totals: WorkspaceRuntimeTotals = {
			events: t.events + 1,
			count: t.count + (metric.count ?? 1),
			requestedCells: t.requestedCells + ms(metric.requestedCells),
			returnedCells: t.returnedCells + ms(metric.returnedCells),
			entriesWalked: t.entriesWalked + ms(metric.entriesWalked),
			bytesHashed: t.bytesHashed + ms(metric.bytesHashed)
		};
		this.#totals.set(key, totals);
		const trace = this.#perf.startTrace('workspace-runtime', `${metric.metric} ${workspace}`, { workspaceId: workspace });
		if (!trace) return;
		trace.logStep(metric.metric, ms(metric.durationMs), { ...totals });
		trace.end();
	}

	totals(metric: string, workspaceId?: string | null): WorkspaceRuntimeTotals | undefined {
		return this.#totals.get(`${metric}\u0000${workspaceId || 'unscoped'}`);
	}
}

let pageRuntimeMetrics: WorkspaceRuntimeMetrics | null = null;

export function recordWorkspaceRuntimeMetric(metric: WorkspaceRuntimeMetric): void {
	if (!pageScopeEnabled('workspace-runtime')) return;
	(pageRuntimeMetrics ??= new WorkspaceRuntimeMetrics()).record(metric);
}
