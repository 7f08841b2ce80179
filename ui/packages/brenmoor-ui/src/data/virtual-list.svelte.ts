import type { Attachment } from 'svelte/attachments';
import {
	buildOffsets,
	computeVirtualRange,
	scrollTargetFor,
	type ScrollAlign,
	type VirtualGeometry,
	type VirtualItem
} from './virtual-window';

export interface VirtualViewport {
	offset: number;
	size: number;
	revision: number;
	scrollToOffset?(offset: number): void;
}

export interface VirtualListOptions {
	count: number;
	itemHeight: number | ((index: number) => number);
	overscan?: number;
	geometry?: VirtualGeometry;
	viewport?: VirtualViewport;
}

type OptionsSource = VirtualListOptions | (() => VirtualListOptions);

export class VirtualList {
	#source: () => VirtualListOptions;
	#scrollOffset = $state(0);
	#containerHeight = $state(0);
	#container: HTMLElement | null = null;
	#lastKey = '';
	#lastItems: VirtualItem[] = [];

	constructor(options: OptionsSource) {
		this.#source = typeof options === 'function' ? options : () => options;
	}

	get options(): VirtualListOptions {
		return this.#source();
	}

	#offsets = $derived.by(() => {
		const { count, itemHeight, geometry } = this.options;
		return typeof itemHeight === 'function' && !geometry ? buildOffsets(count, itemHeight) : null;
	});

	get scrollOffset(): number {
		const vp = this.options.viewport;
		return vp ? Math.max(0, vp.offset) : this.#scrollOffset;
	}

	get containerHeight(): number {
		const vp = this.options.viewport;
		return vp ? Math.max(0, vp.size) : this.#containerHeight;
	}

	#start(index: number): number {
		const { itemHeight, geometry } = this.options;
		if (geometry) return geometry.getItemOffset(index);
		if (this.#offsets) return this.#offsets[index];
		return index * (itemHeight as number);
	}

	#size(index: number): number {
		const { itemHeight, geometry } = this.options;
		if (geometry) return geometry.getItemSize(index);
		if (this.#offsets) return this.#offsets[index + 1] - this.#offsets[index];
		return itemHeight as number;
	}

	items = $derived.by((): VirtualItem[] => {
		const { count, itemHeight, overscan = 5, geometry } = this.options;
		const range = computeVirtualRange({
			count,
			offset: this.scrollOffset,
			size: this.containerHeight,
			overscan,
			itemHeight: typeof itemHeight === 'number' ? itemHeight : undefined,
			offsets: this.#offsets ?? undefined,
			geometry
		});
		if (!range) {
			this.#lastKey = '';
			return (this.#lastItems = []);
		}
		const key = `${range.first}:${range.last}:${count}:${typeof itemHeight === 'number' ? itemHeight : 'v'}:${geometry?.revision ?? ''}`;
		if (key === this.#lastKey && (!this.#offsets || this.#lastOffsets === this.#offsets)) return this.#lastItems;
		this.#lastKey = key;
		this.#lastOffsets = this.#offsets;
		const items: VirtualItem[] = [];
		for (let i = range.first; i <= range.last; i++) items.push({ index: i, start: this.#start(i), size: this.#size(i) });
		return (this.#lastItems = items);
	});
	#lastOffsets: Float64Array | null = null;

	get totalHeight(): number {
		const { count, itemHeight, geometry } = this.options;
		if (geometry) return geometry.getTotalSize();
		if (this.#offsets) return this.#offsets[count] ?? 0;
		return count * (itemHeight as number);
	}

	handleScroll = (event: Event): void => {
		this.#scrollOffset = (event.currentTarget as HTMLElement).scrollTop;
	};

	scrollToIndex(index: number, align: ScrollAlign = 'auto'): void {
		const { count, viewport } = this.options;
		if (index < 0 || index >= count) return;
		if (!viewport?.scrollToOffset && !this.#container) return;
		const target = scrollTargetFor(this.#start(index), this.#size(index), this.scrollOffset, this.containerHeight, align);
		if (target === null) return;
		if (viewport?.scrollToOffset) viewport.scrollToOffset(target);
		else if (this.#container) {
			this.#container.scrollTop = target;
			this.#scrollOffset = target;
		}
	}

	/** Attach to the scroll container: tracks its height and scroll offset. */
	action: Attachment<HTMLElement> = (element) => {
		this.#container = element;
		this.#containerHeight = element.clientHeight;
		this.#scrollOffset = element.scrollTop;
		const observer =
			typeof ResizeObserver !== 'undefined'
				? new ResizeObserver(() => (this.#containerHeight = element.clientHeight))
				: null;
		observer?.observe(element);
		element.addEventListener('scroll', this.handleScroll, { passive: true });
		return () => {
			observer?.disconnect();
			element.removeEventListener('scroll', this.handleScroll);
			if (this.#container === element) this.#container = null;
		};
	};

	/** For tests and callers that measure the container themselves. */
	setViewport(offset: number, height: number): void {
		this.#scrollOffset = offset;
		this.#containerHeight = height;
	}
}

export function createVirtualList(options: OptionsSource): VirtualList {
	return new VirtualList(options);
}
