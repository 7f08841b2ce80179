// One slide of the renderer as markup. Charts are drawn by the renderer into their own boxes a
// moment after the slide, as SVG; they are drawn without animation and waited for, so the markup
// holds the finished chart. Every renderer shares one event bus, on which a slide change or a
// destroy of any of them drops the charts of all: their work runs one at a time through
// `runExclusive`.
import type { init } from 'pptx-preview';

export type PptxRenderer = ReturnType<typeof init>;

/** The renderer's own controls hidden, its wrapper transparent; `host` is `:host` in a shadow root. */
export const slideStyle = (host: string) => `${host}{display:block;overflow:hidden}
.pptx-preview-wrapper{background:transparent!important;margin:0!important;overflow:hidden!important}
.pptx-preview-wrapper-next,.pptx-preview-wrapper-pagination,.pptx-preview-wrapper>div[style*="cursor"]{display:none!important}`;

// Charts wait at most this many turns of the event loop for their drawing to begin.
const CHART_TURNS = 20;

let charts: Promise<typeof import('echarts')> | null = null;
function chartLibrary() {
	return (charts ??= import('echarts').then((echarts) => {
		// A slide is a still picture: every chart is drawn in its final state at once.
		echarts.registerPreprocessor((option) => {
			if (option && typeof option === 'object') (option as { animation?: boolean }).animation = false;
		});
		return echarts;
	}));
}

/** Loads the chart library's settings before a presentation first renders. */
export const prepareCharts = () => chartLibrary().then(() => undefined);

let exclusive: Promise<unknown> = Promise.resolve();
/** Runs renderer work (loading, drawing a slide, destroying) after all work queued before it. */
export function runExclusive<T>(work: () => T | Promise<T>): Promise<T> {
	const run = exclusive.then(work, work);
	exclusive = run.catch(() => undefined);
	return run;
}

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** Resolves once every chart box of the stage holds its drawing (or after a few turns). */
export async function chartsDrawn(stage: HTMLElement): Promise<void> {
	const boxes = [...stage.querySelectorAll<HTMLElement>('.chart-node')];
	if (boxes.length === 0) return;
	const echarts = await chartLibrary();
	for (let turn = 0; turn < CHART_TURNS; turn++) {
		await nextTurn();
		if (boxes.every((box) => echarts.getInstanceByDom(box) && box.querySelector('svg'))) return;
	}
}

/** The slide at `index` drawn on the renderer's stage, charts included, as markup (call inside `runExclusive`). */
export async function slideMarkup(renderer: PptxRenderer, stage: HTMLElement, index: number, serialize: (nodes: Iterable<Node>) => string): Promise<string> {
	renderer.renderSingleSlide(index);
	await chartsDrawn(stage);
	const wrapper = stage.querySelector('.pptx-preview-wrapper') ?? stage;
	return serialize(wrapper.childNodes);
}
