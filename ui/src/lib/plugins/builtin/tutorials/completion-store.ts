// Which tutorials were completed: one map of id to completion time in the plug-in's storage.
import type { TutorialCompletionStore } from '$lib/onboarding/types';

export const COMPLETION_KEY = 'completion';

export interface CompletionStorage {
	get(key: string): Promise<unknown>;
	set(key: string, value: unknown): Promise<void>;
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** Reads the map once; later completions are kept in memory and written whole without waiting. */
export async function openCompletionStore(storage: CompletionStorage, now: () => number = Date.now): Promise<TutorialCompletionStore> {
	let map: Record<string, number> = {};
	try {
		const stored = await storage.get(COMPLETION_KEY);
		if (isRecord(stored)) for (const [id, at] of Object.entries(stored)) if (typeof at === 'number' && Number.isFinite(at)) map[id] = at;
	} catch {
		map = {};
	}
	return {
		isCompleted: (id) => Object.hasOwn(map, id),
		markCompleted: (id) => {
			map = { ...map, [id]: now() };
			// A completion that cannot be written is lost.
			void storage.set(COMPLETION_KEY, map).catch(() => {});
		}
	};
}
