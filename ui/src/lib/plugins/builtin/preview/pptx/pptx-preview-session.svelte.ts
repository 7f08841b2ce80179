// A presentation shown one slide at a time. The session owns the renderer; each registered host
// element gets the current slide, sanitised into its shadow root and fitted to the host.
import { strFromU8 } from 'fflate';
import type { PreviewSession } from '$lib/plugins/types';
import { readBinaryFile } from '$lib/shared/binary-ipc';
import { DEFAULT_SLIDE_SIZE, readPackageEntries, slideSizeFromXml } from '../office/office-package';
import { fillShadow, routeLinks, serializeNodes } from '../office/office-shadow';
import { prepareCharts, runExclusive, slideMarkup, slideStyle, type PptxRenderer } from './pptx-slide-markup';
import { guardPresentation } from './pptx-text-guard';

export const MIN_PPTX_SCALE = 0.25;
export const MAX_PPTX_SCALE = 3;
export const PPTX_FIT_PADDING = 24;

export const clampPptxScale = (s: number) => Math.min(MAX_PPTX_SCALE, Math.max(MIN_PPTX_SCALE, s));

/** The slide's display size in a host of the given size, kept in aspect and multiplied by the zoom. */
export function pptxFit(slide: { width: number; height: number }, hostWidth: number, hostHeight: number, scale: number) {
	const availableWidth = Math.max(1, hostWidth - 2 * PPTX_FIT_PADDING);
	const availableHeight = Math.max(1, hostHeight - 2 * PPTX_FIT_PADDING);
	const fit = Math.min(availableWidth / slide.width, availableHeight / slide.height) * scale;
	return { width: Math.max(1, Math.round(slide.width * fit)), height: Math.max(1, Math.round(slide.height * fit)), factor: fit };
}

const SLIDE_STYLE = slideStyle(':host');

interface Registration {
	host: HTMLElement;
	width: number;
	height: number;
	stopLinks?: () => void;
}

export class PptxPreviewSession implements PreviewSession {
	currentSlide = $state(1);
	slideCount = $state(0);
	scale = $state(1);
	ready = $state(false);
	failed = $state(false);
	#renderer: PptxRenderer | null = null;
	#stage: HTMLElement | null = null;
	#loading: Promise<void> | null = null;
	#path: string | null = null;
	#generation = 0;
	#slide = { ...DEFAULT_SLIDE_SIZE };
	#hosts = new Set<Registration>();
	#queue: Promise<void> = Promise.resolve();
	#waiting = false;

	mount(host: HTMLElement, hostWidth: number, hostHeight: number, path: string): () => void {
		const registration: Registration = { host, width: hostWidth, height: hostHeight };
		this.#hosts.add(registration);
		void this.#open(path).then(() => {
			if (this.#hosts.has(registration)) this.#enqueue();
		});
		return () => {
			registration.stopLinks?.();
			this.#hosts.delete(registration);
		};
	}

	resize(host: HTMLElement, hostWidth: number, hostHeight: number): void {
		for (const r of this.#hosts) {
			if (r.host !== host) continue;
			r.width = hostWidth;
			r.height = hostHeight;
		}
		this.#enqueue();
	}

	previousSlide = () => this.#goTo(this.currentSlide - 1);
	nextSlide = () => this.#goTo(this.currentSlide + 1);
	zoomIn = () => this.#zoom(clampPptxScale(this.scale * 1.25));
	zoomOut = () => this.#zoom(clampPptxScale(this.scale / 1.25));
	resetZoom = () => {
		if (this.scale !== 1) this.#zoom(1);
	};

	dispose(): void {
		this.#generation++;
		for (const r of this.#hosts) r.stopLinks?.();
		this.#hosts.clear();
		const renderer = this.#renderer;
		if (renderer) void runExclusive(() => renderer.destroy());
		this.#renderer = null;
		this.#stage = null;
		this.#path = null;
		this.#loading = null;
		this.ready = false;
	}

	#goTo(slide: number) {
		if (slide < 1 || slide > this.slideCount || slide === this.currentSlide) return;
		this.currentSlide = slide;
		this.#enqueue();
	}

	#zoom(scale: number) {
		this.scale = scale;
		this.#enqueue();
	}

	#open(path: string): Promise<void> {
		if (this.#path === path && this.#loading) return this.#loading;
		this.#path = path;
		this.ready = false;
		this.failed = false;
		this.currentSlide = 1;
		this.scale = 1;
		const generation = ++this.#generation;
		this.#loading = this.#load(path, generation);
		return this.#loading;
	}

	async #load(path: string, generation: number): Promise<void> {
		let renderer: PptxRenderer | null = null;
		try {
			const bytes = await readBinaryFile(path);
			if (generation !== this.#generation) return;
			const { entries } = readPackageEntries(bytes, (n) => n === 'ppt/presentation.xml');
			const xml = entries['ppt/presentation.xml'];
			this.#slide = (xml && slideSizeFromXml(strFromU8(xml))) || { ...DEFAULT_SLIDE_SIZE };
			const guarded = guardPresentation(bytes);
			const [{ init }] = await Promise.all([import('pptx-preview'), prepareCharts()]);
			const stage = document.createElement('div');
			const created = init(stage, { width: Math.round(this.#slide.width), height: Math.round(this.#slide.height), mode: 'slide' });
			renderer = created;
			await runExclusive(() => created.preview(guarded.buffer.slice(guarded.byteOffset, guarded.byteOffset + guarded.byteLength) as ArrayBuffer));
			if (generation !== this.#generation) {
				void runExclusive(() => created.destroy());
				return;
			}
			if (!(renderer.slideCount > 0)) throw new Error('The presentation has no slides');
			const previous = this.#renderer;
			if (previous) void runExclusive(() => previous.destroy());
			this.#renderer = renderer;
			this.#stage = stage;
			this.slideCount = renderer.slideCount;
			this.currentSlide = 1;
			this.ready = true;
		} catch {
			const failed = renderer;
			if (failed) void runExclusive(() => failed.destroy());
			if (generation !== this.#generation) return;
			this.failed = true;
		}
	}

	// A render not yet started covers every change made before it starts (a resize drag asks many times).
	#enqueue(): void {
		if (this.#waiting) return;
		this.#waiting = true;
		this.#queue = this.#queue
			.then(() => {
				this.#waiting = false;
				return this.#render();
			})
			.catch(() => {});
	}

	async #render(): Promise<void> {
		const renderer = this.#renderer;
		const stage = this.#stage;
		if (!renderer || !stage || !this.ready) return;
		const slide = this.currentSlide - 1;
		const html = await runExclusive(() => slideMarkup(renderer, stage, slide, serializeNodes));
		if (renderer !== this.#renderer) return;
		for (const r of this.#hosts) {
			if (r.width <= 0 || r.height <= 0) continue;
			const fit = pptxFit(this.#slide, r.width, r.height, this.scale);
			r.host.style.width = `${fit.width}px`;
			r.host.style.height = `${fit.height}px`;
			const root = r.host.shadowRoot ?? r.host.attachShadow({ mode: 'open' });
			const scaleStyle = `.pptx-preview-slide-wrapper,.slide-wrapper{transform-origin:0 0}
:host>.pptx-slide-frame{width:${this.#slide.width}px;height:${this.#slide.height}px;transform:scale(${fit.factor});transform-origin:0 0;position:relative}`;
			fillShadow(root, `<div class="pptx-slide-frame">${html}</div>`, SLIDE_STYLE + scaleStyle);
			r.stopLinks?.();
			r.stopLinks = routeLinks(root);
		}
	}
}
