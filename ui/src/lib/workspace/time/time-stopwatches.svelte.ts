// Stopwatches that fill Time properties. The one-second tick runs only while a stopwatch runs;
// writes of one stopwatch go out one after another.
import type { WorkspaceMutationResult } from '../model/workspace-types';
import { normalizeTimeSeconds, stopwatchElapsedSeconds } from '../formatting/durations';
import { WORKSPACE_EVENTS } from '../interface/workspace-events';
import { stopwatchEnvironment } from './stopwatch-environment';

export interface StopwatchTarget {
	workspaceId: string;
	workspacePath: string;
	filePath: string;
	filename: string;
	propertyId: string;
	propertyName: string;
}

export interface TimeStopwatchEntry extends StopwatchTarget {
	id: string;
	baseSeconds: number;
	startedAtMs: number | null;
}

export interface StopwatchEnvironment {
	invoke<T>(name: string, args?: Record<string, unknown>): Promise<T>;
	emit?(id: string, payload: unknown): void;
	toastError?(message: string): void;
	now?(): number;
}

export const stopwatchId = (t: StopwatchTarget) => `${t.workspaceId || t.workspacePath}\u0000${t.filePath}\u0000${t.propertyId}`;

export class TimeStopwatches {
	entries = $state<TimeStopwatchEntry[]>([]);
	nowMs = $state(0);
	readonly #env: StopwatchEnvironment;
	#tick: ReturnType<typeof setInterval> | null = null;
	readonly #queues = new Map<string, Promise<unknown>>();
	readonly #stopped = new Map<string, { previousSeconds: number; seconds: number }>();

	constructor(env: StopwatchEnvironment) {
		this.#env = env;
		this.nowMs = this.#now();
	}

	#now = () => this.#env.now?.() ?? Date.now();

	entryFor(target: StopwatchTarget): TimeStopwatchEntry | undefined {
		const id = stopwatchId(target);
		return this.entries.find((e) => e.id === id);
	}

	elapsedSeconds(entry: TimeStopwatchEntry): number {
		// A paused entry does not read the tick, so idle editors are not redrawn.
		return entry.startedAtMs === null ? entry.baseSeconds : stopwatchElapsedSeconds(entry.baseSeconds, entry.startedAtMs, this.nowMs);
	}

	/** The stopped total while the stored value has not caught up yet. */
	displayedSecondsAfterStop(target: StopwatchTarget, persistedSeconds: number | null | undefined): number | undefined {
		const id = stopwatchId(target);
		const memory = this.#stopped.get(id);
		if (!memory) return undefined;
		if ((persistedSeconds ?? 0) === memory.previousSeconds) return memory.seconds;
		this.#stopped.delete(id);
		return undefined;
	}

	start(target: StopwatchTarget, initialSeconds: number): void {
		const existing = this.entryFor(target);
		if (existing) {
			if (existing.startedAtMs === null) this.resume(existing.id);
			return;
		}
		const id = stopwatchId(target);
		this.#stopped.delete(id);
		this.entries = [...this.entries, { ...target, id, baseSeconds: normalizeTimeSeconds(initialSeconds), startedAtMs: this.#now() }];
		this.#syncTick();
	}

	pause(id: string): Promise<void> {
		const entry = this.entries.find((e) => e.id === id);
		if (!entry || entry.startedAtMs === null) return Promise.resolve();
		this.nowMs = this.#now();
		const seconds = this.elapsedSeconds(entry);
		this.#replace(id, { baseSeconds: seconds, startedAtMs: null });
		this.#syncTick();
		return this.#persist(entry, seconds).then(() => {});
	}

	resume(id: string): void {
		const entry = this.entries.find((e) => e.id === id);
		if (!entry || entry.startedAtMs !== null) return;
		this.#replace(id, { startedAtMs: this.#now() });
		this.#syncTick();
	}

	async stop(id: string): Promise<void> {
		const entry = this.entries.find((e) => e.id === id);
		if (!entry) return;
		this.nowMs = this.#now();
		const seconds = this.elapsedSeconds(entry);
		this.#stopped.set(id, { previousSeconds: entry.baseSeconds, seconds });
		this.entries = this.entries.filter((e) => e.id !== id);
		this.#syncTick();
		const saved = await this.#persist(entry, seconds);
		// A failed save brings the stopwatch back paused at the unsaved total, unless a new one started.
		if (!saved && !this.entries.some((e) => e.id === id)) {
			this.#stopped.delete(id);
			this.entries = [...this.entries, { ...entry, baseSeconds: seconds, startedAtMs: null }];
		}
	}

	#replace(id: string, patch: Partial<TimeStopwatchEntry>): void {
		this.entries = this.entries.map((e) => (e.id === id ? { ...e, ...patch } : e));
	}

	#syncTick(): void {
		const running = this.entries.some((e) => e.startedAtMs !== null);
		if (running && this.#tick === null) this.#tick = setInterval(() => (this.nowMs = this.#now()), 1000);
		else if (!running && this.#tick !== null) {
			clearInterval(this.#tick);
			this.#tick = null;
		}
	}

	#persist(entry: TimeStopwatchEntry, seconds: number): Promise<boolean> {
		const run = async () => {
			try {
				const result = await this.#env.invoke<WorkspaceMutationResult>('set_file_property_value_cmd', {
					workspacePath: entry.workspacePath,
					filePath: entry.filePath,
					filename: entry.filename,
					propertyId: entry.propertyId,
					value: { valueNumber: seconds }
				});
				this.#env.emit?.(WORKSPACE_EVENTS.values, { kind: 'delta', sourcePaneId: 'time-stopwatch', cell: result?.cell, dependentDeltas: result?.dependentDeltas ?? [] });
				return true;
			} catch {
				this.#env.toastError?.(`Could not save ${entry.propertyName} for ${entry.filename}.`);
				return false;
			}
		};
		const next = (this.#queues.get(entry.id) ?? Promise.resolve()).then(run);
		this.#queues.set(entry.id, next);
		return next;
	}

	destroy(): void {
		if (this.#tick !== null) clearInterval(this.#tick);
		this.#tick = null;
	}
}

let shared: TimeStopwatches | null = null;

/** The window's one stopwatch manager, made on first use with `env` or the window's environment. */
export function timeStopwatches(env: StopwatchEnvironment | null = stopwatchEnvironment()): TimeStopwatches | null {
	if (!shared && env) shared = new TimeStopwatches(env);
	return shared;
}
