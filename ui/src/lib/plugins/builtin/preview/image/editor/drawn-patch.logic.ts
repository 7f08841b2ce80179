// What a save of turns, cuts and drawing sends: the steps for the core to repeat on the file,
// and of the drawing only the rectangle it changed. Loaded when a save runs.
import type { Rect } from './crop-geometry.logic';
import { base64Of, editedImageTransfer } from './image-save.logic';
import type { GeometryStep, Pixels } from './working-image.logic';

/** The smallest rectangle holding every pixel that differs between two pictures of one size; none when alike. */
export function changedBox(before: Pixels, after: Pixels): Rect | undefined {
	if (before.width !== after.width || before.height !== after.height) return { x: 0, y: 0, width: after.width, height: after.height };
	const { width, height } = after;
	const a = new Uint32Array(before.data.buffer, before.data.byteOffset, width * height);
	const b = new Uint32Array(after.data.buffer, after.data.byteOffset, width * height);
	let top = -1;
	let bottom = -1;
	let left = width;
	let right = -1;
	for (let y = 0; y < height; y++) {
		const row = y * width;
		let first = -1;
		for (let x = 0; x < width; x++) {
			if (a[row + x] !== b[row + x]) {
				first = x;
				break;
			}
		}
		if (first < 0) continue;
		let last = first;
		for (let x = width - 1; x > first; x--) {
			if (a[row + x] !== b[row + x]) {
				last = x;
				break;
			}
		}
		if (top < 0) top = y;
		bottom = y;
		left = Math.min(left, first);
		right = Math.max(right, last);
	}
	if (top < 0) return undefined;
	return { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}

export interface TransformTarget {
	/** The file the edit began from: the core turns and cuts its own pixels. */
	path: string;
	steps: GeometryStep[];
	outputPath: string;
	format: string;
	quality: number;
}

/** What was drawn over the turned and cut picture: the changed rectangle's pixels as PNG. */
export interface DrawnPatch {
	x: number;
	y: number;
	png: Blob;
}

/**
 * Has the core repeat the turns and cuts on the file and write what was drawn over them; a drawn
 * area too large for one JSON call goes as the whole composite instead (`sendWhole`).
 */
export async function sendTransformedImage(
	target: TransformTarget,
	patch: DrawnPatch | undefined,
	invoke: (name: string, args?: Record<string, unknown>) => Promise<unknown>,
	sendWhole: () => Promise<void>
): Promise<void> {
	if (!patch) {
		await invoke('transform_image_cmd', { ...target });
		return;
	}
	if (editedImageTransfer(patch.png.size) !== 'json') return sendWhole();
	const imageData = base64Of(new Uint8Array(await patch.png.arrayBuffer()));
	await invoke('transform_image_cmd', { ...target, patch: { x: patch.x, y: patch.y, imageData } });
}
