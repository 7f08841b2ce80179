// Keeps each visible column's calculation current while rows, values and metadata change.
import type { FileEntry } from '../file-entry';
import { normalizeColumnCalculationKind, type CalculationSample, type ColumnCalculationKind } from './calculations';
import { aggregateCalculationSamples, countPopulation, extractCalculationSample, type SampleSources } from './calculation-samples';
import type { ColumnDefinition } from './columns';

export type CalculationResult = { status: 'idle' } | { status: 'loading' } | { status: 'ready'; text: string };

export interface CalculationColumn {
	definition: ColumnDefinition;
	calculation?: string;
}

interface Aggregate {
	column: ColumnDefinition;
	kind: ColumnCalculationKind;
	samples: Map<string, CalculationSample>;
	result: CalculationResult;
}

/** Per-path notifications of the pane's metadata value cache. */
export interface PathNotifier {
	subscribe(listener: (path: string) => void): () => void;
}

const IDLE: CalculationResult = { status: 'idle' };
const LOADING: CalculationResult = { status: 'loading' };
const key = (columnId: string, kind: string) => `${columnId}\0${kind}`;
const fingerprint = (f: FileEntry) => `${f.path}|${f.size}|${f.modified}|${f.created}|${f.is_dir}`;

export class DetailsCalculationEngine {
	revision = $state(0);
	#version: string | null = null;
	#population = new Map<string, FileEntry>();
	#aggregates = new Map<string, Aggregate>();
	#ready = true;
	#sources: () => SampleSources;
	#unsubscribe: (() => void) | null;

	constructor(sources: () => SampleSources, cache?: PathNotifier) {
		this.#sources = sources;
		this.#unsubscribe = cache ? cache.subscribe((path) => this.invalidatePath(path, 'metadata')) : null;
	}

	sync(files: readonly FileEntry[], columns: readonly CalculationColumn[], populationVersion: string, semanticReady: boolean): void {
		const wanted = new Map<string, { column: ColumnDefinition; kind: ColumnCalculationKind }>();
		for (const c of columns) {
			const kind = normalizeColumnCalculationKind(c.definition, c.calculation);
			if (kind !== 'none') wanted.set(key(c.definition.id, kind), { column: c.definition, kind });
		}
		if (wanted.size === 0) {
			this.release();
			return;
		}
		this.#ready = semanticReady;
		for (const k of [...this.#aggregates.keys()]) if (!wanted.has(k)) this.#aggregates.delete(k);

		if (populationVersion !== this.#version) {
			const next = new Map(files.map((f) => [f.path, f]));
			for (const path of this.#population.keys()) {
				if (next.has(path)) continue;
				for (const a of this.#aggregates.values()) a.samples.delete(path);
			}
			const changed: string[] = [];
			for (const [path, f] of next) {
				const before = this.#population.get(path);
				if (!before || fingerprint(before) !== fingerprint(f)) changed.push(path);
			}
			this.#population = next;
			this.#version = populationVersion;
			for (const path of changed) this.#readPath(path);
		}

		const fresh: Aggregate[] = [];
		for (const [k, w] of wanted) {
			if (this.#aggregates.has(k)) continue;
			const a: Aggregate = { ...w, samples: new Map(), result: LOADING };
			this.#aggregates.set(k, a);
			fresh.push(a);
		}
		if (fresh.length > 0) {
			const sources = this.#sources();
			for (const [path, f] of this.#population) {
				for (const a of fresh) this.#store(a, path, extractCalculationSample(f, a.column, sources));
			}
		}
		this.#publish();
	}

	result(columnId: string, kind: string): CalculationResult {
		if (kind === 'none') return IDLE;
		if (!this.#ready) return LOADING;
		return this.#aggregates.get(key(columnId, kind))?.result ?? LOADING;
	}

	invalidatePath(path: string, _reason: 'population' | 'base-metadata' | 'metadata'): void {
		if (this.#aggregates.size === 0 || !this.#population.has(path)) return;
		this.#readPath(path);
		this.#publish();
	}

	release(): void {
		this.#population.clear();
		this.#aggregates.clear();
		this.#version = null;
		this.#ready = true;
		this.revision++;
	}

	destroy(): void {
		this.release();
		this.#unsubscribe?.();
		this.#unsubscribe = null;
	}

	#readPath(path: string) {
		const entry = this.#population.get(path);
		if (!entry) return;
		const sources = this.#sources();
		for (const a of this.#aggregates.values()) this.#store(a, path, extractCalculationSample(entry, a.column, sources));
	}

	#store(a: Aggregate, path: string, sample: CalculationSample | 'loading') {
		if (sample === 'loading') a.samples.delete(path);
		else a.samples.set(path, sample);
	}

	#publish() {
		const files = [...this.#population.values()];
		for (const a of this.#aggregates.values()) {
			if (!this.#ready || a.samples.size < this.#population.size) {
				a.result = LOADING;
				continue;
			}
			const text =
				a.kind === 'count-files' || a.kind === 'count-folders'
					? countPopulation(a.kind, files)
					: aggregateCalculationSamples(a.kind, [...a.samples.values()], a.column);
			a.result = { status: 'ready', text };
		}
		this.revision++;
	}
}
