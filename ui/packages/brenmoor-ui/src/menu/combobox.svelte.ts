import type { Snippet } from 'svelte';
import type { PopoverSide } from '../overlay/position';
import { escapeHtml } from '../utils/escape-html';
import { holdKeysForField } from '../utils/type-ahead';
import { comboboxSlot } from './combobox-slot';

export const COMBOBOX_SEARCH_DEBOUNCE_MS = 200;

export interface ComboboxOption<V = string> {
	value: V;
	label: string;
	description?: string;
	icon?: string;
	group?: string;
	disabled?: boolean;
}

export interface ComboboxRequest<V = string> {
	options: ComboboxOption<V>[] | (() => ComboboxOption<V>[]);
	value?: V | V[] | null;
	onchange?: (value: V | V[]) => void;
	multiple?: boolean;
	creatable?: boolean;
	onCreate?: (label: string) => void;
	onSearch?: (query: string) => Promise<ComboboxOption<V>[]>;
	placeholder?: string;
	searchMode?: 'panel' | 'none';
	size?: 'sm' | 'md';
	ariaLabel?: string;
	option?: Snippet<[ComboboxOption<V>, { active: boolean; selected: boolean }]>;
	closeOnSelect?: boolean;
	anchor?: HTMLElement;
	x?: number;
	y?: number;
	side?: PopoverSide;
	trigger?: unknown;
	query?: string;
	onClose?: () => void;
}

export function toValueArray<V>(value: V | V[] | null | undefined): V[] {
	if (value === null || value === undefined) return [];
	return Array.isArray(value) ? value : [value];
}

export function filterOptions<V>(options: ComboboxOption<V>[], query: string): ComboboxOption<V>[] {
	const q = query.trim().toLowerCase();
	if (!q) return options;
	return options.filter(
		(o) => o.label.toLowerCase().includes(q) || (o.description ?? '').toLowerCase().includes(q)
	);
}

export interface OptionGroup<V> {
	label: string | null;
	options: { option: ComboboxOption<V>; index: number }[];
}

/** Groups in order of first appearance, then the options without a group; indexes are shown-list order. */
export function groupOptions<V>(options: ComboboxOption<V>[]): OptionGroup<V>[] {
	const groups = new Map<string, OptionGroup<V>>();
	const rest: OptionGroup<V> = { label: null, options: [] };
	options.forEach((option, index) => {
		if (!option.group) return void rest.options.push({ option, index });
		let g = groups.get(option.group);
		if (!g) groups.set(option.group, (g = { label: option.group, options: [] }));
		g.options.push({ option, index });
	});
	return [...groups.values(), ...(rest.options.length ? [rest] : [])];
}

export function shouldShowCreate<V>(creatable: boolean | undefined, query: string, shown: ComboboxOption<V>[]): boolean {
	const q = query.trim();
	if (!creatable || !q) return false;
	return !shown.some((o) => o.label.trim().toLowerCase() === q.toLowerCase());
}

/** The label as escaped text with each case-insensitive match of the query wrapped in a mark. */
export function highlightMatch(label: string, query: string): string {
	const q = query.trim();
	if (!q) return escapeHtml(label);
	const lower = label.toLowerCase();
	const needle = q.toLowerCase();
	let out = '';
	let from = 0;
	for (let at = lower.indexOf(needle); at >= 0; at = lower.indexOf(needle, from)) {
		out += escapeHtml(label.slice(from, at)) + `<mark class="qrx-combobox__match">${escapeHtml(label.slice(at, at + q.length))}</mark>`;
		from = at + q.length;
	}
	return out + escapeHtml(label.slice(from));
}

export class ComboboxManager<V = string> {
	state = $state<ComboboxRequest<V> | null>(null);
	query = $state('');
	tick = $state(0);
	/** Keyboard highlight over the shown options and the create row, in shown-list order. */
	highlight = $state(0);
	searchResults = $state<ComboboxOption<V>[] | null>(null);
	loading = $state(false);
	#defaults: Partial<ComboboxRequest<V>> = {};
	#searchTimer: ReturnType<typeof setTimeout> | null = null;
	#searchSeq = 0;

	get isOpen(): boolean {
		return this.state !== null;
	}

	#allOptions = $derived.by(() => {
		void this.tick;
		const o = this.state?.options;
		try {
			return (typeof o === 'function' ? o() : o) ?? [];
		} catch {
			return [];
		}
	});

	shown = $derived.by((): ComboboxOption<V>[] => {
		const s = this.state;
		if (!s) return [];
		if (s.onSearch) return this.searchResults ?? [];
		if (s.searchMode === 'none') return this.#allOptions;
		return filterOptions(this.#allOptions, this.query);
	});

	showCreate = $derived(!!this.state && shouldShowCreate(this.state.creatable, this.query, this.shown));
	rowCount = $derived(this.shown.length + (this.showCreate ? 1 : 0));

	configure(defaults: Partial<ComboboxRequest<V>>): void {
		this.#defaults = { ...this.#defaults, ...defaults };
	}

	open(request: ComboboxRequest<V>): void {
		const merged = { ...this.#defaults, ...request };
		if (!merged.onchange) console.warn('[combobox] open() called without `onchange`; selections will be ignored.');
		if (this.state) this.close();
		if (merged.searchMode !== 'none') holdKeysForField();
		this.state = merged;
		this.searchResults = null;
		this.setQuery(merged.query ?? '');
	}

	close(): void {
		const current = this.state;
		if (!current) return;
		this.#cancelSearch();
		this.state = null;
		this.query = '';
		this.searchResults = null;
		this.loading = false;
		current.onClose?.();
	}

	/** A new query moves the highlight to the first row and re-runs a search 200ms later. */
	setQuery(query: string): void {
		this.query = query;
		this.highlight = 0;
		const search = this.state?.onSearch;
		if (!search) return;
		this.#cancelSearch();
		this.loading = true;
		const seq = ++this.#searchSeq;
		this.#searchTimer = setTimeout(async () => {
			this.#searchTimer = null;
			let results: ComboboxOption<V>[] = [];
			try {
				results = await search(query);
			} catch {
				results = [];
			}
			if (seq !== this.#searchSeq) return;
			this.searchResults = results;
			this.loading = false;
		}, COMBOBOX_SEARCH_DEBOUNCE_MS);
	}

	#cancelSearch(): void {
		if (this.#searchTimer) clearTimeout(this.#searchTimer);
		this.#searchTimer = null;
		this.#searchSeq++;
	}

	moveHighlight(delta: number): void {
		const n = this.rowCount;
		if (n > 0) this.highlight = (this.highlight + delta + n) % n;
	}

	/** Selects or creates the highlighted row; false when there is none (Enter is then left alone). */
	chooseHighlighted(): boolean {
		return this.chooseRow(this.highlight);
	}

	chooseRow(index: number): boolean {
		if (index < 0 || index >= this.rowCount) return false;
		if (index < this.shown.length) this.select(this.shown[index]);
		else this.create(this.query);
		return true;
	}

	bumpTick(): void {
		this.tick++;
	}

	select(option: ComboboxOption<V>): void {
		const s = this.state;
		if (!s || option.disabled || !s.onchange) return;
		if (s.multiple) {
			const values = toValueArray(s.value);
			const next = values.includes(option.value) ? values.filter((v) => v !== option.value) : [...values, option.value];
			this.state = { ...s, value: next };
			s.onchange(next);
			if (s.closeOnSelect === true) this.close();
			return;
		}
		s.onchange(option.value);
		if (s.closeOnSelect ?? true) this.close();
	}

	create(label: string): void {
		const s = this.state;
		const trimmed = label.trim();
		if (!s || !trimmed) return;
		s.onCreate?.(trimmed);
		this.setQuery('');
		if (!s.multiple && (s.closeOnSelect ?? true)) this.close();
	}
}

/** The window's combobox, made by the first component that asks for it. */
export function useComboboxAPI<V = string>(): ComboboxManager<V> {
	const slot = comboboxSlot();
	if (!slot) throw new Error('The combobox manager was not provided (setupOverlays)');
	slot.manager ??= new ComboboxManager<never>();
	return slot.manager as ComboboxManager<V>;
}
