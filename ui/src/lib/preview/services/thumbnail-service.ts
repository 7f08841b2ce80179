// The window's one gateway to the core's thumbnail commands: answers are remembered for the page's
// life, identical requests share one command, at most four commands run, image work goes first,
// and a folder the user has left loses its waiting and running work.
import { normalizeForCompare, parentDir } from 'brenmoor-ui';
import { invoke as bridgeInvoke } from '$lib/core/bridge';

export type ThumbnailFormat = 'webp' | 'jpg' | 'jpeg' | 'png';

export interface ThumbnailRequest {
	path: string;
	size: number;
	format: ThumbnailFormat;
	quality: number;
}

export interface FolderThumbnailResult {
	path: string;
	kind: 'folder-image' | 'mosaic';
}

export interface ThumbnailServiceStats {
	memoCount: number;
	inflightCount: number;
	running: number;
	highQueue: number;
	lowQueue: number;
	maxConcurrency: number;
}

export type ThumbnailInvoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

type Kind = 'image' | 'video' | 'app' | 'folder' | 'dmg';
type Priority = 'high' | 'low';

interface Task {
	directoryKey: string;
	signal: AbortSignal;
	run: () => void;
	reject: (error: unknown) => void;
	/** Asked of the core in a call for several: it waits for that call's answer rather than run. */
	held?: boolean;
}

/** What a task that has to wait hands out: its answer without running it, or leave to run. */
interface Waiting<T> {
	settle: (value: T) => void;
	release: () => void;
	/** Still waiting: neither cancelled nor settled. */
	waits: () => boolean;
}

// The browser keeps six connections to the core: four calls in flight leave two for the pictures
// they name. The requests that wait are asked of the core together (`get_image_thumbnails_cmd`),
// which makes them up to one a core and answers them in one reply.
export const MAX_CONCURRENCY = 4;
export const ASKED_PER_CALL = 64;
export const KEPT_PICTURES = ASKED_PER_CALL;
export const DMG_THUMBNAIL_MISS = 'DMG_THUMBNAIL_MISS';

export const thumbnailAbortError = () => new DOMException('Thumbnail generation aborted', 'AbortError');

export function isDmgThumbnailMiss(error: unknown): boolean {
	if (error === DMG_THUMBNAIL_MISS) return true;
	return typeof error === 'object' && error !== null && (error as { message?: unknown }).message === DMG_THUMBNAIL_MISS;
}

const requestKey = (kind: Kind, r: ThumbnailRequest) => `${kind}|${r.path}|${r.size}|${r.format}|${r.quality}`;
const directoryKeyOf = (path: string) => normalizeForCompare(parentDir(path));
// Application icons and disk images are always PNG at full quality; only path and size are sent.
const iconRequest = (path: string, size: number): ThumbnailRequest => ({ path, size, format: 'png', quality: 100 });

const pictureType = (path: string) => {
	const extension = path.slice(path.lastIndexOf('.') + 1).toLowerCase();
	return extension === 'png' ? 'image/png' : extension === 'webp' ? 'image/webp' : 'image/jpeg';
};

function isFolderResult(value: unknown): value is FolderThumbnailResult {
	if (typeof value !== 'object' || value === null) return false;
	const { path, kind } = value as Record<string, unknown>;
	return typeof path === 'string' && (kind === 'folder-image' || kind === 'mosaic');
}

/** A stored text that is no result is taken as the path of a mosaic. */
function toFolderResult(value: unknown): FolderThumbnailResult {
	if (isFolderResult(value)) return { path: value.path, kind: value.kind };
	const text = typeof value === 'string' ? value : String(value ?? '');
	try {
		const parsed: unknown = JSON.parse(text);
		if (isFolderResult(parsed)) return { path: parsed.path, kind: parsed.kind };
	} catch {
		// Not JSON: a bare path.
	}
	return { path: text, kind: 'mosaic' };
}

function addTo(map: Map<string, Set<string>>, path: string, key: string): void {
	let set = map.get(path);
	if (!set) map.set(path, (set = new Set()));
	set.add(key);
}

function removeFrom(map: Map<string, Set<string>>, path: string, key: string): void {
	const set = map.get(path);
	if (!set) return;
	set.delete(key);
	if (set.size === 0) map.delete(path);
}

export class ThumbnailService {
	#invoke: ThumbnailInvoke;
	#memo = new Map<string, string>();
	#memoKeysByPath = new Map<string, Set<string>>();
	#inflight = new Map<string, Promise<unknown>>();
	#inflightMeta = new Map<string, { directoryKey: string; path: string; kind: Kind }>();
	#inflightKeysByPath = new Map<string, Set<string>>();
	#dmgMisses = new Set<string>();
	#controllers = new Map<string, AbortController>();
	#high: Task[] = [];
	#low: Task[] = [];
	#running = 0;
	#together: { request: ThumbnailRequest; waiting: Waiting<unknown> }[] = [];
	#later: { request: ThumbnailRequest; waiting: Waiting<unknown> }[] = [];
	#laterPending = false;
	#idleWaiters: (() => void)[] = [];
	#idleCheckPending = false;
	/**
	 * Pictures a call for several brought, by thumbnail path, until their tiles take them: a screen asked ahead may be
	 * answered before its tiles are drawn. At most `KEPT_PICTURES`, the oldest let go first.
	 */
	#pictures = new Map<string, string>();

	constructor(invoke: ThumbnailInvoke) {
		this.#invoke = invoke;
	}

	/** A tile out of sight asks with 'low': it waits for those in sight and is not asked of the core ahead of them. */
	getImageThumbnailPath(request: ThumbnailRequest, priority: Priority = 'high'): Promise<string> {
		return this.#request('image', request, priority, () => this.#invoke<string>('get_image_thumbnail_cmd', { ...request }), String, undefined,
			(waiting) => this.#askTogether(request, waiting, priority)
		);
	}

	/**
	 * Requests that wait, made in one turn (a screen of tiles), go to the core in one call, in the order asked, and
	 * wait for its answer instead of taking connections with calls of their own; those out of sight go in one call
	 * once none in sight waits. The answer settles those it made;
	 * the others (a failure, or no answer) then run their own calls, which give the failure its usual way.
	 */
	#askTogether(request: ThumbnailRequest, waiting: Waiting<unknown>, priority: Priority): void {
		// Out of sight: asked once nothing in sight waits.
		if (priority === 'low') {
			this.#later.push({ request: { ...request }, waiting });
			return;
		}
		this.#together.push({ request: { ...request }, waiting });
		if (this.#together.length > 1) return;
		queueMicrotask(() => this.#sendTogether(this.#together.splice(0)));
	}

	// After the turn, so the requests in sight of the same turn come first.
	#sendLater(): void {
		if (this.#laterPending) return;
		this.#laterPending = true;
		queueMicrotask(() => {
			this.#laterPending = false;
			if (this.#high.length === 0) this.#sendTogether(this.#later.splice(0));
		});
	}

	#sendTogether(asked: { request: ThumbnailRequest; waiting: Waiting<unknown> }[]): void {
		// A folder left meanwhile has taken its requests out.
		const batch = asked.filter((p) => p.waiting.waits());
		for (let i = 0; i < batch.length; i += ASKED_PER_CALL) {
			const part = batch.slice(i, i + ASKED_PER_CALL);
			void Promise.resolve(this.#invoke<unknown>('get_image_thumbnails_cmd', { requests: part.map((p) => p.request) }))
				.then((answers) => {
					if (!Array.isArray(answers)) return;
					answers.forEach((answer, j) => {
						const { path, picture } = (answer ?? {}) as { path?: unknown; picture?: unknown };
						if (typeof path !== 'string' || !part[j]) return;
						if (typeof picture === 'string') this.#keepPicture(path, picture);
						part[j].waiting.settle(path);
					});
				})
				.catch(() => {})
				.finally(() => {
					for (const { waiting } of part) waiting.release();
					this.#pump();
				});
		}
	}

	#keepPicture(path: string, base64: string): void {
		const pictures = this.#pictures;
		pictures.delete(path);
		if (pictures.size >= KEPT_PICTURES) pictures.delete(pictures.keys().next().value!);
		pictures.set(path, `data:${pictureType(path)};base64,${base64}`);
	}

	/** The address of a thumbnail's picture that came with its answer, once: drawn without a further request. */
	takeImageThumbnailPicture(path: string): string | undefined {
		const picture = this.#pictures.get(path);
		this.#pictures.delete(path);
		return picture;
	}

	getCachedImageThumbnailPath(request: ThumbnailRequest): string | undefined {
		return this.#memo.get(requestKey('image', request));
	}

	getVideoThumbnailPath(request: ThumbnailRequest): Promise<string> {
		return this.#request('video', request, 'high', () => this.#invoke<string>('get_video_thumbnail_cmd', { ...request }), String);
	}

	getAppIconPath(path: string, size: number): Promise<string> {
		return this.#request('app', iconRequest(path, size), 'high', () => this.#invoke<string>('get_app_icon_cmd', { path, size }), String);
	}

	getFolderThumbnailPath(request: ThumbnailRequest): Promise<FolderThumbnailResult> {
		return this.#request(
			'folder',
			request,
			'low',
			() => this.#invoke<unknown>('get_folder_thumbnail_cmd', { ...request }),
			toFolderResult,
			(result) => (result.path === '' ? null : JSON.stringify(result))
		);
	}

	getDmgThumbnailPath(path: string, size: number): Promise<string> {
		const request = iconRequest(path, size);
		const key = requestKey('dmg', request);
		if (this.#dmgMisses.has(key)) return Promise.reject(new Error(DMG_THUMBNAIL_MISS));
		return this.#request('dmg', request, 'low', () =>
			this.#invoke<string>('get_dmg_thumbnail_cmd', { dmgPath: path, size }).catch((error: unknown) => {
				if (isDmgThumbnailMiss(error)) this.#dmgMisses.add(key);
				throw error;
			}),
		String);
	}

	waitForImageThumbnailsIdle(): Promise<void> {
		if (this.#imageIdle()) return Promise.resolve();
		return new Promise((resolve) => this.#idleWaiters.push(resolve));
	}

	abortThumbnailGenerationForDirectory(path: string): void {
		const directoryKey = normalizeForCompare(path);
		const controller = this.#controllers.get(directoryKey);
		this.#controllers.delete(directoryKey);
		controller?.abort();
		for (const queue of [this.#high, this.#low]) {
			for (let i = queue.length - 1; i >= 0; i--) {
				if (queue[i].directoryKey !== directoryKey) continue;
				const [task] = queue.splice(i, 1);
				task.reject(thumbnailAbortError());
			}
		}
		for (const [key, meta] of [...this.#inflightMeta]) if (meta.directoryKey === directoryKey) this.#forgetInflight(key);
		this.#scheduleIdleCheck();
	}

	invalidateThumbnailForPath(filePath: string): void {
		for (const key of this.#memoKeysByPath.get(filePath) ?? []) this.#memo.delete(key);
		this.#memoKeysByPath.delete(filePath);
		for (const key of [...(this.#inflightKeysByPath.get(filePath) ?? [])]) this.#forgetInflight(key);
	}

	clearThumbnailMemo(): void {
		this.#memo.clear();
		this.#pictures.clear();
		this.#memoKeysByPath.clear();
		this.#dmgMisses.clear();
		this.#inflight.clear();
		this.#inflightMeta.clear();
		this.#inflightKeysByPath.clear();
		const controllers = [...this.#controllers.values()];
		this.#controllers.clear();
		for (const controller of controllers) controller.abort();
		for (const task of [...this.#high.splice(0), ...this.#low.splice(0)]) task.reject(thumbnailAbortError());
		this.#scheduleIdleCheck();
	}

	getThumbnailServiceStats(): ThumbnailServiceStats {
		return {
			memoCount: this.#memo.size,
			inflightCount: this.#inflight.size,
			running: this.#running,
			highQueue: this.#high.length,
			lowQueue: this.#low.length,
			maxConcurrency: MAX_CONCURRENCY
		};
	}

	#request<T>(
		kind: Kind,
		request: ThumbnailRequest,
		priority: Priority,
		call: () => Promise<unknown>,
		parse: (value: unknown) => T,
		toMemo: (value: T) => string | null = (value) => String(value),
		onQueued?: (waiting: Waiting<unknown>) => void
	): Promise<T> {
		const key = requestKey(kind, request);
		const remembered = this.#memo.get(key);
		if (remembered !== undefined) return Promise.resolve(parse(remembered));
		const running = this.#inflight.get(key);
		if (running) return running.then(parse);

		const directoryKey = directoryKeyOf(request.path);
		let controller = this.#controllers.get(directoryKey);
		if (!controller || controller.signal.aborted) this.#controllers.set(directoryKey, (controller = new AbortController()));
		const promise: Promise<T> = this.#enqueue(priority, directoryKey, controller.signal, call, onQueued)
			.then((answer) => {
				const value = parse(answer);
				// An invalidation or a clear while it ran leaves its answer unshared.
				const text = this.#inflight.get(key) === promise ? toMemo(value) : null;
				if (text !== null) {
					this.#memo.set(key, text);
					addTo(this.#memoKeysByPath, request.path, key);
				}
				return value;
			})
			.finally(() => {
				if (this.#inflight.get(key) === promise) this.#forgetInflight(key);
				if (kind === 'image') this.#scheduleIdleCheck();
			});
		this.#inflight.set(key, promise);
		this.#inflightMeta.set(key, { directoryKey, path: request.path, kind });
		addTo(this.#inflightKeysByPath, request.path, key);
		return promise;
	}

	#forgetInflight(key: string): void {
		const meta = this.#inflightMeta.get(key);
		this.#inflight.delete(key);
		this.#inflightMeta.delete(key);
		if (meta) removeFrom(this.#inflightKeysByPath, meta.path, key);
	}

	/** A task that has to wait and has `onQueued` is held: it runs only once released, unless settled before. */
	#enqueue<T>(
		priority: Priority,
		directoryKey: string,
		signal: AbortSignal,
		work: () => Promise<T>,
		onQueued?: (waiting: Waiting<T>) => void
	): Promise<T> {
		if (signal.aborted) return Promise.reject(thumbnailAbortError());
		// Cancelling a folder, or clearing, takes its waiting tasks out of the queues and fails them.
		return new Promise<T>((resolve, reject) => {
			const task: Task = {
				directoryKey,
				signal,
				reject,
				run: () => {
					if (signal.aborted) {
						reject(thumbnailAbortError());
						return;
					}
					this.#running++;
					let started: Promise<T>;
					try {
						started = Promise.resolve(work());
					} catch (error) {
						started = Promise.reject(error);
					}
					started
						.then(
							(value) => (signal.aborted ? reject(thumbnailAbortError()) : resolve(value)),
							(error: unknown) => reject(error)
						)
						.finally(() => {
							this.#running--;
							this.#pump();
						});
				}
			};
			if (this.#running < MAX_CONCURRENCY && this.#high.length === 0 && this.#low.length === 0) {
				task.run();
				return;
			}
			const queue = priority === 'high' ? this.#high : this.#low;
			queue.push(task);
			if (onQueued) {
				task.held = true;
				onQueued({
					settle: (value) => {
						const at = queue.indexOf(task);
						if (at < 0) return;
						queue.splice(at, 1);
						resolve(value);
						this.#scheduleIdleCheck();
					},
					release: () => void (task.held = false),
					waits: () => queue.includes(task)
				});
			}
			this.#pump();
		});
	}

	// Held image work still counts as image work waiting: the low queue waits for it too.
	#pump(): void {
		if (this.#later.length > 0) this.#sendLater();
		while (this.#running < MAX_CONCURRENCY) {
			const at = this.#high.findIndex((t) => !t.held);
			const lowAt = this.#high.length === 0 ? this.#low.findIndex((t) => !t.held) : -1;
			const task = at >= 0 ? this.#high.splice(at, 1)[0] : lowAt >= 0 ? this.#low.splice(lowAt, 1)[0] : undefined;
			if (!task) break;
			task.run();
		}
		this.#scheduleIdleCheck();
	}

	#imageIdle(): boolean {
		if (this.#high.length > 0) return false;
		for (const meta of this.#inflightMeta.values()) if (meta.kind === 'image') return false;
		return true;
	}

	#scheduleIdleCheck(): void {
		if (this.#idleCheckPending) return;
		this.#idleCheckPending = true;
		setTimeout(() => {
			this.#idleCheckPending = false;
			if (this.#idleWaiters.length === 0 || !this.#imageIdle()) return;
			for (const release of this.#idleWaiters.splice(0)) release();
		}, 0);
	}
}

// One service per window, on the page's command channel.
const service = new ThumbnailService((name, args) => bridgeInvoke(name, args));

export const getImageThumbnailPath = (request: ThumbnailRequest, priority: 'high' | 'low' = 'high') => service.getImageThumbnailPath(request, priority);
export const getCachedImageThumbnailPath = (request: ThumbnailRequest) => service.getCachedImageThumbnailPath(request);
export const takeImageThumbnailPicture = (path: string) => service.takeImageThumbnailPicture(path);
export const getVideoThumbnailPath = (request: ThumbnailRequest) => service.getVideoThumbnailPath(request);
export const getFolderThumbnailPath = (request: ThumbnailRequest) => service.getFolderThumbnailPath(request);
export const getAppIconPath = (path: string, size: number) => service.getAppIconPath(path, size);
export const getDmgThumbnailPath = (path: string, size: number) => service.getDmgThumbnailPath(path, size);
export const waitForImageThumbnailsIdle = () => service.waitForImageThumbnailsIdle();
export const abortThumbnailGenerationForDirectory = (path: string) => service.abortThumbnailGenerationForDirectory(path);
export const invalidateThumbnailForPath = (filePath: string) => service.invalidateThumbnailForPath(filePath);
export const clearThumbnailMemo = () => service.clearThumbnailMemo();
/** For the settings window's debug information ("Frontend memory"), which a later page shows. */
export const getThumbnailServiceStats = () => service.getThumbnailServiceStats();
