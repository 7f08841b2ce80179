// One provider session per provider and path, shared by every place that shows the file.
import { SvelteMap } from 'svelte/reactivity';
import type { FileFacts, PreviewAPI, PreviewProvider, PreviewSession } from '$lib/plugins/types';

const FINALIZER_FAILED = 'Preview session finalizer failed';

interface SessionEntry {
	providerId: string;
	path: string;
	refs: number;
	session: Promise<PreviewSession>;
	/** Set once the promise has settled well; the synchronous checks read only this. */
	resolved?: PreviewSession;
}

export interface PreviewSessionLease {
	readonly key: string;
	readonly session: PreviewSession;
	release(): void;
}

const settle = (entry: SessionEntry) => entry.session.then((s) => s, () => undefined);

function separatorOf(path: string): string {
	return path.includes('\\') ? '\\' : '/';
}

function trimSeparators(path: string): string {
	return path.replace(/[\\/]+$/, '');
}

export class PreviewSessionRegistry {
	// Reactive, so readers such as a tab's unsaved mark follow sessions as they come, settle and go.
	#entries = new SvelteMap<string, SessionEntry>();
	// Grows each time a session settles (a plain field of its entry).
	#settledCount = new SvelteMap<'settled', number>();

	/** The registry is ready once created; the core's start-up asks every feature to start. */
	init(): void {}

	key(providerId: string, path: string): string {
		return `${providerId}\u0000${path}`;
	}

	async acquire(provider: PreviewProvider, file: FileFacts, api: PreviewAPI): Promise<PreviewSessionLease | undefined> {
		if (typeof provider.createSession !== 'function') return undefined;
		const key = this.key(provider.id, file.path);
		let entry = this.#entries.get(key);
		if (!entry) entry = this.#create(key, provider, file, api);
		entry.refs += 1;
		let session: PreviewSession;
		try {
			session = await entry.session;
		} catch (err) {
			// A failed session is not kept: nobody could ever release or finalize it.
			entry.refs = Math.max(0, entry.refs - 1);
			if (entry.refs === 0 && this.#entries.get(key) === entry) this.#entries.delete(key);
			throw err;
		}
		return this.#lease(key, entry, session);
	}

	#create(key: string, provider: PreviewProvider, file: FileFacts, api: PreviewAPI): SessionEntry {
		let made: PreviewSession | Promise<PreviewSession>;
		try {
			made = provider.createSession!({ file, api });
		} catch (err) {
			made = Promise.reject(err);
		}
		const entry: SessionEntry = { providerId: provider.id, path: file.path, refs: 0, session: Promise.resolve(made) };
		entry.session.then(
			(s) => {
				entry.resolved = s;
				this.#settledCount.set('settled', (this.#settledCount.get('settled') ?? 0) + 1);
			},
			() => {}
		);
		// Stored before the first await, so concurrent acquires share it.
		this.#entries.set(key, entry);
		return entry;
	}

	#lease(key: string, entry: SessionEntry, session: PreviewSession): PreviewSessionLease {
		let released = false;
		return {
			key,
			session,
			release: () => {
				if (released) return;
				released = true;
				void this.#release(key, entry);
			}
		};
	}

	async #release(key: string, entry: SessionEntry): Promise<void> {
		if (this.#entries.get(key) !== entry) return;
		entry.refs = Math.max(0, entry.refs - 1);
		if (entry.refs > 0) return;
		const session = await settle(entry);
		if (this.#entries.get(key) !== entry || entry.refs > 0) return;
		if (session?.retainOnRelease?.() === true) return;
		this.#entries.delete(key);
		await disposeSession(session);
	}

	async releaseCleanForPath(path: string): Promise<void> {
		const found = [...this.#entries].filter(([, e]) => e.path === path && e.refs === 0);
		for (const [key, entry] of found) {
			const session = await settle(entry);
			if (this.#entries.get(key) !== entry || entry.refs > 0) continue;
			if (session?.retainOnRelease?.() === true) continue;
			this.#entries.delete(key);
			await disposeSession(session);
		}
	}

	async relocate(providerId: string, oldPath: string, newPath: string): Promise<void> {
		const from = this.key(providerId, oldPath);
		const to = this.key(providerId, newPath);
		const entry = this.#entries.get(from);
		if (!entry || this.#entries.has(to)) return;
		this.#entries.delete(from);
		entry.path = newPath;
		this.#entries.set(to, entry);
		const session = await settle(entry);
		if (this.#entries.get(to) !== entry) return;
		try {
			await session?.relocate?.(oldPath, newPath);
		} catch (err) {
			console.error('Preview session relocation failed', err);
		}
	}

	async relocatePath(oldPath: string, newPath: string): Promise<void> {
		const sep = separatorOf(oldPath);
		const oldBase = trimSeparators(oldPath);
		const newBase = trimSeparators(newPath);
		const moves: Promise<void>[] = [];
		for (const entry of [...this.#entries.values()]) {
			if (entry.path === oldPath) moves.push(this.relocate(entry.providerId, entry.path, newPath));
			else if (entry.path.startsWith(oldBase + sep))
				moves.push(this.relocate(entry.providerId, entry.path, newBase + sep + entry.path.slice(oldBase.length + sep.length)));
		}
		await Promise.all(moves);
	}

	has(providerId: string, path: string): boolean {
		return this.#entries.has(this.key(providerId, path));
	}

	/** Some place holds the session now. */
	isInUse(providerId: string, path: string): boolean {
		return (this.#entries.get(this.key(providerId, path))?.refs ?? 0) > 0;
	}

	#settledOf(path: string): PreviewSession[] {
		void this.#settledCount.get('settled');
		return [...this.#entries.values()].flatMap((e) => (e.path === path && e.resolved ? [e.resolved] : []));
	}

	isDirtyForPath(path: string): boolean {
		return this.#settledOf(path).some((s) => s.editor?.isDirty === true);
	}

	/** A session of the path keeps its unsaved edit in the viewer drawing it (reactive). */
	holdsViewerForPath(path: string): boolean {
		return this.#settledOf(path).some((s) => s.holdsViewer?.() === true);
	}

	isReplaceableForPath(path: string): boolean {
		return !this.#settledOf(path).some(
			(s) => s.editor?.isDirty === true || s.editor?.saving === true || s.retainOnRelease?.() === true
		);
	}

	async finalizePath(path: string): Promise<boolean> {
		const entries = [...this.#entries.values()].filter((e) => e.path === path);
		const answers = await Promise.all(
			entries.map(async (entry) => {
				try {
					const session = await entry.session;
					return session?.editor?.onFinalize ? (await session.editor.onFinalize()) !== false : true;
				} catch (err) {
					console.error(FINALIZER_FAILED, err);
					return false;
				}
			})
		);
		return answers.every(Boolean);
	}

	async finalizeProviderPath(providerId: string, path: string): Promise<boolean> {
		const entry = this.#entries.get(this.key(providerId, path));
		if (!entry) return true;
		try {
			return await finalizeSession(await entry.session);
		} catch (err) {
			console.error(FINALIZER_FAILED, err);
			return false;
		}
	}

	async finalizeAll(): Promise<boolean> {
		const answers = await Promise.all(
			[...this.#entries.values()].map(async (entry) => {
				try {
					return await finalizeSession(await entry.session);
				} catch (err) {
					console.error(FINALIZER_FAILED, err);
					return false;
				}
			})
		);
		return answers.every(Boolean);
	}

	clear(): void {
		this.#entries.clear();
	}
}

async function finalizeSession(session: PreviewSession | undefined): Promise<boolean> {
	const editor = session?.editor;
	if (!editor) return true;
	if (editor.onFinalize) return (await editor.onFinalize()) !== false;
	return !editor.isDirty && editor.saving !== true;
}

async function disposeSession(session: PreviewSession | undefined): Promise<void> {
	try {
		await session?.dispose?.();
	} catch (err) {
		console.error('Preview session disposal failed', err);
	}
}

export const previewSessionRegistry = new PreviewSessionRegistry();
