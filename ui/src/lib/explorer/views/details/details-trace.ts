// The "details" trace of one Details view: from a listing to its first painted rows and settled metadata.
import { startTrace, waitPaint, isPerfScopeEnabled, round2, type Perf, type PerfTrace } from '$lib/app/debug/perf';

const LONG_FRAME_MS = 50;

type DetailsPerf = Pick<Perf, 'startTrace' | 'waitPaint' | 'isPerfScopeEnabled'>;
const pagePerf: DetailsPerf = { startTrace, waitPaint, isPerfScopeEnabled };

/** What the trace reads of the view. */
export interface DetailsTraceView {
	/** Jobs waiting and running in the pane's metadata queue. */
	queueDepth(): number;
	/** Calls back on every change of the queue's depth; answers how to stop. */
	watchQueue(listener: () => void): () => void;
	visibleRows(): number;
	/** Cells drawn as plain text, and cells holding an editor. */
	passiveCellCount(): number;
	activeEditorCount(): number;
}

export interface DetailsTraceFrames {
	now(): number;
	request(callback: () => void): number;
	cancel(handle: number): void;
}

const pageFrames: DetailsTraceFrames = {
	now: () => performance.now(),
	request: (cb) => requestAnimationFrame(() => cb()),
	cancel: (h) => cancelAnimationFrame(h)
};

export class DetailsTrace {
	readonly #perf: DetailsPerf;
	readonly #frames: DetailsTraceFrames;
	#trace: PerfTrace | null = null;
	#path: string | null = null;
	#painted = false;
	#queueLogged = false;
	#stopQueue: (() => void) | null = null;
	#frame = 0;

	constructor(perf: DetailsPerf = pagePerf, frames: DetailsTraceFrames = pageFrames) {
		this.#perf = perf;
		this.#frames = frames;
	}

	/** A listing of the path is shown: starts its trace, once per path. */
	listingReady(path: string, rows: number, view: DetailsTraceView): void {
		if (!this.#perf.isPerfScopeEnabled('details') || path === this.#path) return;
		this.cancel();
		const trace = this.#perf.startTrace('details', path, { path, rows });
		if (!trace) return;
		this.#trace = trace;
		this.#path = path;
		trace.mark('listing-ready', { rows });
		this.#watchFrames(trace);
		this.#stopQueue = view.watchQueue(() => this.#check(trace, view));
		this.#perf.waitPaint((ms) => {
			trace.logStep('first-row-painted', ms, { visibleRows: view.visibleRows() });
			this.#painted = true;
			this.#check(trace, view);
		});
	}

	/** The view goes away, or shows another folder. */
	cancel(): void {
		this.#trace?.cancel();
		this.#finish();
		this.#path = null;
	}

	#check(trace: PerfTrace, view: DetailsTraceView): void {
		if (trace !== this.#trace || !this.#painted) return;
		const depth = view.queueDepth();
		if (!this.#queueLogged) {
			this.#queueLogged = true;
			trace.logStep('metadata-queue', 0, { queueDepth: depth, visibleRows: view.visibleRows() });
		}
		if (depth > 0) return;
		trace.measure('visible-enrichment-settled', 'listing-ready');
		trace.measure('details-useful', 'listing-ready');
		trace.logStep('passive-cell-count', 0, { count: view.passiveCellCount() });
		trace.logStep('active-editor-count', 0, { count: view.activeEditorCount() });
		trace.end({ status: 'ok' });
		this.#finish();
	}

	#watchFrames(trace: PerfTrace): void {
		let last = this.#frames.now();
		const tick = () => {
			const now = this.#frames.now();
			if (now - last >= LONG_FRAME_MS) trace.logStep('long-frame', round2(now - last));
			last = now;
			this.#frame = this.#frames.request(tick);
		};
		this.#frame = this.#frames.request(tick);
	}

	#finish(): void {
		this.#stopQueue?.();
		this.#stopQueue = null;
		if (this.#frame) this.#frames.cancel(this.#frame);
		this.#frame = 0;
		this.#trace = null;
		this.#painted = false;
		this.#queueLogged = false;
	}
}

/** What the editor trace reads of the view: the editors still held in it. */
export interface DetailsEditorTraceView {
	retainedEditors(): number;
}

/** One "details" trace per cell edit: the editor's mount until painted, and what stays once it closes. */
export class DetailsEditorTrace {
	readonly #perf: DetailsPerf;
	#trace: PerfTrace | null = null;
	#cell: string | null = null;

	constructor(perf: DetailsPerf = pagePerf) {
		this.#perf = perf;
	}

	/** The cell being edited changed: `cell` is its path and column, or none when editing ended. */
	editing(cell: { filePath: string; columnId: string } | null, view: DetailsEditorTraceView): void {
		const key = cell ? `${cell.filePath}\u0000${cell.columnId}` : null;
		if (key === this.#cell) return;
		this.#close(view);
		this.#cell = key;
		if (!cell || !this.#perf.isPerfScopeEnabled('details')) return;
		const trace = this.#perf.startTrace('details', `editor ${cell.columnId} ${cell.filePath}`, { path: cell.filePath, column: cell.columnId });
		if (!trace) return;
		this.#trace = trace;
		this.#perf.waitPaint((ms) => trace.logStep('editor-mount', ms, { column: cell.columnId }));
	}

	/** The view goes away: an open edit's trace ends as it closes. */
	cancel(view: DetailsEditorTraceView): void {
		this.#close(view);
		this.#cell = null;
	}

	#close(view: DetailsEditorTraceView): void {
		const trace = this.#trace;
		this.#trace = null;
		if (!trace) return;
		trace.logStep('editor-retained-resources', 0, { count: view.retainedEditors() });
		trace.end({ status: 'ok' });
	}
}
