// What a test file may leave in a worker it shares with the files after it, and how to put it back:
// nodes in the document, attributes on its root elements, focus, replaced or added globals and
// prototype members, storage, the address, and timers.

type Descriptors = Map<PropertyKey, PropertyDescriptor>;

interface ObjectState {
	target: object;
	descriptors: Descriptors;
}

export interface PageState {
	objects: ObjectState[];
	globalValues: Map<PropertyKey, unknown>;
	nodes: Map<Element, Node[]>;
	attributes: Map<Element, [string, string][]>;
	title: string;
	url: string;
	storage: [Storage, [string, string][]][];
}

const own = (target: object): Descriptors => {
	const map: Descriptors = new Map();
	for (const key of Reflect.ownKeys(target)) map.set(key, Object.getOwnPropertyDescriptor(target, key)!);
	return map;
};

const sameDescriptor = (a: PropertyDescriptor, b: PropertyDescriptor) =>
	Object.is(a.value, b.value) && a.get === b.get && a.set === b.set && a.writable === b.writable && a.enumerable === b.enumerable;

// On the global object and the document every member counts; elsewhere (a prototype, `Date`, `JSON`)
// only the behaviour a test stubs: methods and accessors, not the data an object keeps for itself.
const isBehaviour = (d: PropertyDescriptor | undefined) => d !== undefined && (typeof d.value === 'function' || d.get !== undefined || d.set !== undefined);

const read = (target: object, key: PropertyKey): unknown => {
	try {
		return Reflect.get(target, key);
	} catch {
		return undefined;
	}
};

// The global object, the document, and every object a global names with its prototype: the places
// tests put a stub (`document.execCommand = …`, `Element.prototype.animate = …`, `Date.now = …`).
// The test runner's own globals and the process are not the page's: they are left alone.
const isPageKey = (key: PropertyKey): key is string =>
	typeof key === 'string' && !/^(__vitest|__VITEST|process$|global$|globalThis$|window$|self$|top$|parent$)/.test(key);
const pageKeys = () => Reflect.ownKeys(globalThis).filter(isPageKey);

function patchableObjects(): object[] {
	const seen = new Set<object>(hasDocument() ? [globalThis, document] : [globalThis]);
	for (const key of pageKeys()) {
		// jsdom's own members (`_selection`, `_document`) are its state, not a place for stubs.
		if (key.startsWith('_')) continue;
		const value = read(globalThis, key);
		if ((typeof value !== 'object' && typeof value !== 'function') || value === null) continue;
		seen.add(value);
		const prototype = typeof value === 'function' ? (value as { prototype?: unknown }).prototype : undefined;
		if (typeof prototype === 'object' && prototype !== null) seen.add(prototype);
	}
	return [...seen];
}

// A global read twice gives two objects (a fresh value each time): it has no value to put back.
function stableGlobalValues(): Map<PropertyKey, unknown> {
	const values = new Map<PropertyKey, unknown>();
	for (const key of pageKeys()) {
		const value = read(globalThis, key);
		if (Object.is(value, read(globalThis, key))) values.set(key, value);
	}
	return values;
}

// Files that run without a DOM (`@vitest-environment node`) have globals only.
const hasDocument = () => typeof document !== 'undefined';
const rootElements = () => (hasDocument() ? [document.documentElement, document.head, document.body] : []);

function storageAreas(): Storage[] {
	const areas: Storage[] = [];
	for (const name of ['localStorage', 'sessionStorage'] as const) {
		const area = read(globalThis, name);
		if (area) areas.push(area as Storage);
	}
	return areas;
}

const entriesOf = (area: Storage): [string, string][] =>
	Array.from({ length: area.length }, (_, i) => area.key(i)!).map((key) => [key, area.getItem(key)!]);

export function capturePageState(): PageState {
	return {
		objects: patchableObjects().map((target) => ({ target, descriptors: own(target) })),
		globalValues: stableGlobalValues(),
		nodes: new Map(rootElements().map((element) => [element, [...element.childNodes]])),
		attributes: new Map(rootElements().map((element) => [element, [...element.attributes].map((a): [string, string] => [a.name, a.value])])),
		title: hasDocument() ? document.title : '',
		url: hasDocument() ? location.href : '',
		storage: storageAreas().map((area) => [area, entriesOf(area)])
	};
}

function restoreObject({ target, descriptors }: ObjectState, restored: string[], name: string): void {
	const page = target === globalThis || (hasDocument() && target === document);
	const keys = target === globalThis ? isPageKey : () => true;
	for (const key of Reflect.ownKeys(target)) {
		if (!keys(key)) continue;
		const before = descriptors.get(key);
		const now = Object.getOwnPropertyDescriptor(target, key)!;
		if (before && sameDescriptor(before, now)) continue;
		if (!page && !isBehaviour(before) && !isBehaviour(now)) continue;
		try {
			if (before) Object.defineProperty(target, key, before);
			else delete (target as Record<PropertyKey, unknown>)[key];
			restored.push(`${name}.${String(key)}`);
		} catch {
			// A member the runtime will not let go (not configurable) stays as it is.
		}
	}
	for (const [key, before] of descriptors) {
		if (!keys(key) || Object.getOwnPropertyDescriptor(target, key) || (!page && !isBehaviour(before))) continue;
		try {
			Object.defineProperty(target, key, before);
			restored.push(`${name}.${String(key)}`);
		} catch {
			// As above.
		}
	}
}

const nameOf = (target: object): string => {
	if (target === globalThis) return 'window';
	if (hasDocument() && target === document) return 'document';
	const constructor = Object.prototype.hasOwnProperty.call(target, 'constructor') ? (target as { constructor?: { name?: string; prototype?: unknown } }).constructor : undefined;
	if (constructor?.name && constructor.prototype === target) return `${constructor.name}.prototype`;
	return (target as { name?: string }).name || (target as { [Symbol.toStringTag]?: string })[Symbol.toStringTag] || 'object';
};

/** Puts back what changed since `state` was taken; answers what it put back. */
export function restorePageState(state: PageState): string[] {
	const restored: string[] = [];
	// Focus first: a focused node taken out of the document would leave jsdom's focus on it.
	const active = hasDocument() ? (document.activeElement as HTMLElement | null) : null;
	if (active && active !== document.body) {
		active.blur?.();
		restored.push('focus');
	}
	for (const [element, before] of state.nodes) {
		const keep = new Set(before);
		for (const node of [...element.childNodes]) {
			if (keep.has(node)) continue;
			node.remove();
			if (element === document.documentElement || node.nodeType === Node.ELEMENT_NODE) restored.push(`${element.nodeName.toLowerCase()} child`);
		}
		for (const node of before) if (node.parentNode !== element) element.appendChild(node);
	}
	for (const [element, before] of state.attributes) {
		const wanted = new Map(before);
		for (const attribute of [...element.attributes]) {
			if (wanted.get(attribute.name) === attribute.value) continue;
			if (!wanted.has(attribute.name)) element.removeAttribute(attribute.name);
			restored.push(`${element.nodeName.toLowerCase()}[${attribute.name}]`);
		}
		for (const [name, value] of wanted) if (element.getAttribute(name) !== value) element.setAttribute(name, value);
	}
	if (hasDocument() && document.title !== state.title) {
		document.title = state.title;
		restored.push('title');
	}
	if (hasDocument() && location.href !== state.url) {
		history.replaceState(null, '', state.url);
		restored.push('address');
	}
	for (const objectState of state.objects) restoreObject(objectState, restored, nameOf(objectState.target));
	// A plain assignment to a global (`window.matchMedia = …`) changes no descriptor: compare values.
	for (const [key, before] of state.globalValues) {
		if (Object.is(read(globalThis, key), before)) continue;
		try {
			Reflect.set(globalThis, key, before);
			restored.push(`window.${String(key)}`);
		} catch {
			// Read-only: stays.
		}
	}
	for (const [area, entries] of state.storage) {
		if (area.length === entries.length && entries.every(([key, value]) => area.getItem(key) === value)) continue;
		area.clear();
		for (const [key, value] of entries) area.setItem(key, value);
		restored.push(area === read(globalThis, 'localStorage') ? 'localStorage' : 'sessionStorage');
	}
	return restored;
}

const FLUSH_ROUNDS = 10;

type Fn = (...args: unknown[]) => unknown;

/**
 * Records the timers started until `release`, which runs those still pending now rather than in the
 * next file: the module that started one (a key hold's deadline, a toast's dismissal, a debounce)
 * comes to rest as it would have, instead of acting in another file's test or waiting for ever. What
 * those callbacks start runs too, for a few rounds; repeating timers and what is left are cleared.
 * Listeners are not removed: a file's components take theirs as they are unmounted, and those a
 * module keeps for the whole page (one selection listener per document, Svelte's form reset
 * listener) are the page's, as in the program.
 */
export function trackTimers(): { release(): string[] } {
	type Pending = { run(): void; end(): void };
	const oneShots = new Map<unknown, Pending>();
	const repeating = new Map<unknown, () => void>();
	const kinds = [
		['setTimeout', 'clearTimeout', (callback: Fn, args: unknown[]) => callback(...args)],
		['requestAnimationFrame', 'cancelAnimationFrame', (callback: Fn) => callback(performance.now())],
		['requestIdleCallback', 'cancelIdleCallback', (callback: Fn) => callback({ didTimeout: true, timeRemaining: () => 0 })],
		['setInterval', 'clearInterval', null]
	] as const;
	const originals: [string, Fn][] = [];
	const g = globalThis as unknown as Record<string, Fn>;
	for (const [start, stop, invoke] of kinds) {
		const begin = g[start];
		const end = g[stop];
		if (typeof begin !== 'function' || typeof end !== 'function') continue;
		originals.push([start, begin], [stop, end]);
		g[start] = function (callback: unknown, delay?: unknown, ...args: unknown[]) {
			if (typeof callback !== 'function') return begin.call(globalThis, callback, delay, ...args);
			if (!invoke) {
				const id = begin.call(globalThis, callback, delay, ...args);
				repeating.set(id, () => end.call(globalThis, id));
				return id;
			}
			const id = begin.call(
				globalThis,
				function (this: unknown, ...given: unknown[]) {
					oneShots.delete(id);
					return (callback as Fn).apply(this, given);
				},
				delay,
				...args
			);
			oneShots.set(id, { run: () => invoke(callback as Fn, args), end: () => end.call(globalThis, id) });
			return id;
		};
		g[stop] = function (id: unknown) {
			oneShots.delete(id);
			repeating.delete(id);
			return end.call(globalThis, id);
		};
	}
	return {
		release() {
			const released: string[] = [];
			for (let round = 0; round < FLUSH_ROUNDS && oneShots.size > 0; round++) {
				const due = [...oneShots.values()];
				oneShots.clear();
				for (const timer of due) {
					timer.end();
					released.push('timer run');
					try {
						const result = timer.run() as unknown;
						if (result instanceof Promise) result.catch(() => {});
					} catch {
						// The file's tests are over; what its leftovers throw is no one's failure.
					}
				}
			}
			for (const timer of oneShots.values()) timer.end();
			for (const end of repeating.values()) end();
			released.push(...[...oneShots.keys()].map(() => 'timer cleared'), ...[...repeating.keys()].map(() => 'interval cleared'));
			oneShots.clear();
			repeating.clear();
			for (const [name, original] of originals) g[name] = original;
			return released;
		}
	};
}
