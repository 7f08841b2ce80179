// Performance traces for development builds: timed steps printed to the developer console.
// With traces off every call returns before doing any work; a release build never starts one.
import { isDevelopmentBuild, perfBuildSettings } from '$lib/app/build-flags';

const MARK_PREFIX = 'brenmoor-colored';
const DEFAULT_SLOW_MS = 500;

export type PerfMetadata = Record<string, unknown>;

export interface PerfStep {
	name: string;
	ms: number;
	metadata?: PerfMetadata;
}

export interface PerfSummaryRow {
	'#': number | string;
	step: string;
	ms: number;
	status: string;
	notes: string;
}

export interface PerfTraceOptions {
	slowThresholdMs?: number;
	groupLabel?: string;
	formatSummaryRows?: (trace: PerfTraceRecord, status: string, error: string | undefined) => PerfSummaryRow[];
}

export interface PerfEndMetadata extends PerfMetadata {
	status?: string;
	error?: unknown;
}

/** What a trace holds; `formatSummaryRows` reads it. */
export interface PerfTraceRecord {
	readonly id: string;
	readonly scope: string;
	readonly name: string;
	readonly metadata: PerfMetadata | undefined;
	readonly options: PerfTraceOptions;
	readonly startedAt: number;
	readonly steps: readonly PerfStep[];
	readonly finished: boolean;
	readonly cancelled: boolean;
}

export interface PerfTrace extends PerfTraceRecord {
	mark(step: string, metadata?: PerfMetadata): void;
	measure(step: string, startMark: string, metadata?: PerfMetadata): void;
	logStep(step: string, ms: number, metadata?: PerfMetadata): void;
	end(metadata?: PerfEndMetadata): void;
	cancel(): void;
}

/** The trace settings as the build fixed them. */
export interface PerfSettings {
	development: boolean;
	enabled: boolean | string;
	scopes: string;
	detail: boolean | string;
	slowMs: number | string;
}

/** What traces use of the page; tests pass their own. */
export interface PerfEnvironment {
	now(): number;
	epochMs(): number;
	mark(name: string): void;
	measure(name: string, startMark: string): number | undefined;
	clear(name: string): void;
	requestFrame(callback: () => void): void;
	console: Pick<Console, 'groupCollapsed' | 'groupEnd' | 'log' | 'error' | 'table'>;
}

export interface Perf {
	startTrace(scope: string, name: string, metadata?: PerfMetadata, options?: PerfTraceOptions): PerfTrace | null;
	measureAsync<T>(scope: string, name: string, fn: () => Promise<T> | T, metadata?: PerfMetadata): Promise<T>;
	waitPaint(callback: (ms: number) => void): void;
	isPerfScopeEnabled(scope: string): boolean;
	isPerfDetailEnabled(): boolean;
	/** Adds one to a named counter (development builds only). */
	count(name: string): void;
	counters(): Record<string, number>;
}

export const round2 = (ms: number) => Math.round(ms * 100) / 100;

const flagOn = (value: boolean | string) => value === true || value === '1' || value === 'true';

export function errorText(error: unknown): string {
	if (typeof error === 'string') return error;
	if (error instanceof Error) return error.message;
	return String(error);
}

export function parseSlowThreshold(value: number | string): number {
	if (typeof value === 'number') return Number.isFinite(value) ? value : DEFAULT_SLOW_MS;
	const text = value.trim();
	const n = Number(text);
	return text === '' || !Number.isFinite(n) ? DEFAULT_SLOW_MS : n;
}

/** Empty, or any "*", means every scope. */
export function parseScopes(value: string): Set<string> | 'all' {
	const scopes = value.split(',').map((s) => s.trim()).filter((s) => s !== '');
	return scopes.length === 0 || scopes.includes('*') ? 'all' : new Set(scopes);
}

export function defaultPerfEnvironment(): PerfEnvironment {
	const perf = typeof performance !== 'undefined' ? performance : undefined;
	return {
		now: () => (perf ? perf.now() : Date.now()),
		epochMs: () => Date.now(),
		mark: (name) => perf?.mark?.(name),
		measure: (name, startMark) => {
			try {
				return perf?.measure?.(name, startMark)?.duration;
			} catch {
				return undefined;
			}
		},
		clear: (name) => {
			perf?.clearMarks?.(name);
			perf?.clearMeasures?.(name);
		},
		requestFrame: (cb) =>
			typeof requestAnimationFrame === 'function' ? void requestAnimationFrame(() => cb()) : void setTimeout(cb, 16),
		console
	};
}

/** A step's notes: cache hit, in-flight reuse, its error, and what the caller adds. */
export function summaryNotes(metadata: PerfMetadata | undefined, extra?: string): string {
	const notes: string[] = [];
	if (metadata?.cacheHit === true) notes.push('cache hit');
	if (metadata?.inFlightReuse === true) notes.push('reused in-flight load');
	if (metadata?.error !== undefined && metadata.error !== null) notes.push(errorText(metadata.error));
	if (extra) notes.push(extra);
	return notes.join(', ');
}

/** One row per step: "#", step, ms, status and notes. */
export function defaultSummaryRows(trace: PerfTraceRecord, status: string, error: string | undefined): PerfSummaryRow[] {
	return trace.steps.map((step, i) => {
		const isTotal = step.name === 'total';
		const stepStatus = typeof step.metadata?.status === 'string' ? step.metadata.status : isTotal ? status : 'ok';
		return { '#': i + 1, step: step.name, ms: step.ms, status: stepStatus, notes: summaryNotes(step.metadata, isTotal ? error : undefined) };
	});
}

class Trace implements PerfTrace {
	readonly steps: PerfStep[] = [];
	finished = false;
	cancelled = false;
	readonly #names = new Set<string>();

	constructor(
		readonly id: string,
		readonly scope: string,
		readonly name: string,
		readonly metadata: PerfMetadata | undefined,
		readonly options: PerfTraceOptions,
		readonly startedAt: number,
		readonly env: PerfEnvironment,
		readonly settings: { detail: boolean; slowMs: number }
	) {}

	get #done() {
		return this.finished || this.cancelled;
	}

	#markName(step: string) {
		return `${MARK_PREFIX}:${this.id}:${step}`;
	}

	mark(step: string, metadata?: PerfMetadata): void {
		if (this.#done) return;
		const name = this.#markName(step);
		this.env.mark(name);
		this.#names.add(name);
		if (metadata) this.steps.push({ name: step, ms: 0, metadata });
	}

	measure(step: string, startMark: string, metadata?: PerfMetadata): void {
		if (this.#done) return;
		const name = `${this.#markName(step)}:measure`;
		const measured = this.env.measure(name, this.#markName(startMark));
		this.#names.add(name);
		this.steps.push({ name: step, ms: round2(measured ?? 0), ...(metadata ? { metadata } : {}) });
	}

	logStep(step: string, ms: number, metadata?: PerfMetadata): void {
		if (this.#done) return;
		this.steps.push({ name: step, ms: round2(ms), ...(metadata ? { metadata } : {}) });
	}

	end(metadata: PerfEndMetadata = {}): void {
		if (this.#done) return;
		this.finished = true;
		const total = round2(this.env.now() - this.startedAt);
		const status = metadata.status ?? 'ok';
		const error = metadata.error !== undefined && metadata.error !== null ? errorText(metadata.error) : undefined;
		const slow = this.options.slowThresholdMs ?? this.settings.slowMs;
		const out = this.env.console;
		if (this.settings.detail || status === 'error' || total >= slow) {
			out.groupCollapsed(this.options.groupLabel ?? `[perf:${this.scope}] ${this.name} (${total.toFixed(2)} ms)`);
			for (const step of this.steps) out.log(step.name, `${step.ms} ms`, step.metadata ?? {});
			if (error !== undefined) out.error(error);
			out.groupEnd();
		}
		out.table((this.options.formatSummaryRows ?? defaultSummaryRows)(this, status, error));
		this.#clearMarks();
	}

	cancel(): void {
		if (this.#done) return;
		this.cancelled = true;
		this.#clearMarks();
	}

	#clearMarks() {
		for (const name of this.#names) this.env.clear(name);
		this.#names.clear();
	}
}

const NO_COUNTERS: Record<string, number> = Object.freeze({});

/** Traces as the settings allow: none at all unless on in a development build. */
export function createPerf(settings: PerfSettings, env: PerfEnvironment = defaultPerfEnvironment()): Perf {
	const active = settings.development && flagOn(settings.enabled);
	const detail = active && flagOn(settings.detail);
	const scopes = parseScopes(settings.scopes);
	const slowMs = parseSlowThreshold(settings.slowMs);
	const counters = new Map<string, number>();
	let traceCount = 0;

	const isPerfScopeEnabled = active ? (scope: string) => scopes === 'all' || scopes.has(scope) : () => false;

	const startTrace: Perf['startTrace'] = active
		? (scope, name, metadata, options = {}) => {
				if (!isPerfScopeEnabled(scope)) return null;
				const id = `trace-${++traceCount}-${env.epochMs()}`;
				const trace = new Trace(id, scope, name, metadata, options, env.now(), env, { detail, slowMs });
				trace.mark('start');
				return trace;
			}
		: () => null;

	return {
		startTrace,
		isPerfScopeEnabled,
		isPerfDetailEnabled: () => detail,
		async measureAsync<T>(scope: string, name: string, fn: () => Promise<T> | T, metadata?: PerfMetadata): Promise<T> {
			const trace = startTrace(scope, name, metadata);
			if (!trace) return fn();
			const started = env.now();
			try {
				const result = await fn();
				trace.logStep(name, env.now() - started, { status: 'ok' });
				trace.end({ status: 'ok' });
				return result;
			} catch (err) {
				const error = errorText(err);
				trace.logStep(name, env.now() - started, { status: 'error', error });
				trace.end({ status: 'error', error });
				throw err;
			}
		},
		waitPaint(callback: (ms: number) => void): void {
			const started = env.now();
			env.requestFrame(() => env.requestFrame(() => callback(round2(env.now() - started))));
		},
		count: settings.development ? (name: string) => void counters.set(name, (counters.get(name) ?? 0) + 1) : () => {},
		counters: () => (settings.development ? Object.fromEntries(counters) : NO_COUNTERS)
	};
}

/** What a release build runs: no trace starts and no counter counts, with no code for either. */
export function releasePerf(env: Pick<PerfEnvironment, 'now' | 'requestFrame'>): Perf {
	return {
		startTrace: () => null,
		isPerfScopeEnabled: () => false,
		isPerfDetailEnabled: () => false,
		measureAsync: async (_scope, _name, fn) => fn(),
		waitPaint(callback) {
			const started = env.now();
			env.requestFrame(() => env.requestFrame(() => callback(round2(env.now() - started))));
		},
		count: () => {},
		counters: () => NO_COUNTERS
	};
}

// The build flags are constants: a release bundle keeps `releasePerf` alone.
const pagePerf = isDevelopmentBuild
	? createPerf({ development: true, ...perfBuildSettings })
	: releasePerf(defaultPerfEnvironment());

export const startTrace = pagePerf.startTrace;
export const measureAsync = pagePerf.measureAsync;
export const waitPaint = pagePerf.waitPaint;
export const isPerfScopeEnabled = pagePerf.isPerfScopeEnabled;
export const isPerfDetailEnabled = pagePerf.isPerfDetailEnabled;
export const countPerf = pagePerf.count;
export const perfCounters = pagePerf.counters;
