// A presentation's first slide drawn as a JPEG picture for its tile. The slide renderer writes
// markup, so the sanitised slide is drawn through an SVG picture holding it (a picture can load
// nothing itself) onto a canvas.
import { strFromU8 } from 'fflate';
import { DEFAULT_SLIDE_SIZE, readPackageEntries, slideSizeFromXml } from '../office/office-package';
import { sanitizeRendered, serializeNodes } from '../office/office-shadow';
import { prepareCharts, runExclusive, slideMarkup, slideStyle } from './pptx-slide-markup';
import { guardPresentation } from './pptx-text-guard';

export const FIRST_SLIDE_WIDTH = 640;
const JPEG_QUALITY = 0.85;

/** The picture's size: 640 px wide, as tall as the slide's aspect asks. */
export function firstSlideSize(slide: { width: number; height: number }) {
	return { width: FIRST_SLIDE_WIDTH, height: Math.max(1, Math.round((slide.height / slide.width) * FIRST_SLIDE_WIDTH)) };
}

/** An SVG document showing the slide's markup at the given size on white. */
export function slidePictureSvg(html: string, width: number, height: number): string {
	const doc = document.implementation.createHTMLDocument('');
	const box = doc.createElementNS('http://www.w3.org/1999/xhtml', 'div');
	box.setAttribute('class', 'pptx-first-slide');
	box.setAttribute('style', `width:${width}px;height:${height}px;position:relative;background:#ffffff`);
	const style = doc.createElementNS('http://www.w3.org/1999/xhtml', 'style');
	style.textContent = slideStyle('.pptx-first-slide');
	box.append(style, doc.importNode(sanitizeRendered(html), true));
	const body = new XMLSerializer().serializeToString(box);
	return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}"><foreignObject x="0" y="0" width="${width}" height="${height}">${body}</foreignObject></svg>`;
}

function drawSvg(svg: string, width: number, height: number): Promise<Blob | null> {
	return new Promise((resolve, reject) => {
		const picture = new Image(width, height);
		picture.onload = () => {
			const canvas = document.createElement('canvas');
			canvas.width = width;
			canvas.height = height;
			const context = canvas.getContext('2d');
			if (!context) return resolve(null);
			context.fillStyle = '#ffffff';
			context.fillRect(0, 0, width, height);
			context.drawImage(picture, 0, 0, width, height);
			canvas.toBlob(resolve, 'image/jpeg', JPEG_QUALITY);
		};
		picture.onerror = () => reject(new Error('The slide picture could not be drawn'));
		picture.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
	});
}

/** The first slide as a JPEG, or null for a presentation without slides. */
export async function renderFirstSlide(bytes: Uint8Array): Promise<Blob | null> {
	const { entries } = readPackageEntries(bytes, (n) => n === 'ppt/presentation.xml');
	const xml = entries['ppt/presentation.xml'];
	const size = firstSlideSize((xml && slideSizeFromXml(strFromU8(xml))) || DEFAULT_SLIDE_SIZE);
	const guarded = guardPresentation(bytes);
	const [{ init }] = await Promise.all([import('pptx-preview'), prepareCharts()]);
	const html = await runExclusive(async () => {
		const stage = document.createElement('div');
		const renderer = init(stage, { width: size.width, height: size.height, mode: 'slide' });
		try {
			await renderer.preview(guarded.buffer.slice(guarded.byteOffset, guarded.byteOffset + guarded.byteLength) as ArrayBuffer);
			return renderer.slideCount > 0 ? await slideMarkup(renderer, stage, 0, serializeNodes) : null;
		} finally {
			renderer.destroy();
		}
	});
	return html === null ? null : drawSvg(slidePictureSvg(html, size.width, size.height), size.width, size.height);
}
