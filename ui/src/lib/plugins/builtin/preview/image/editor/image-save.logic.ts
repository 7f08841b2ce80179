// Where an edit is written and which core command writes it.
import { sendAcrossRename, type RelocationSignal } from '$lib/preview/save-across-rename';
import type { Rect } from './crop-geometry.logic';

export type EditorTool = 'view' | 'annotate' | 'crop' | 'resize' | 'convert';
export type ConvertFormat = 'png' | 'jpg' | 'webp' | 'bmp' | 'tiff';

export const CONVERT_FORMATS: { id: ConvertFormat; label: string; description: string; lossy: boolean }[] = [
	{ id: 'png', label: 'PNG', description: 'Lossless, supports transparency', lossy: false },
	{ id: 'jpg', label: 'JPEG', description: 'Lossy, smaller file size', lossy: true },
	{ id: 'webp', label: 'WebP', description: 'Modern format, good compression', lossy: true },
	{ id: 'bmp', label: 'BMP', description: 'Uncompressed bitmap', lossy: false },
	{ id: 'tiff', label: 'TIFF', description: 'High quality, large files', lossy: false }
];

export const EDITED_IMAGE_QUALITY = 90;

const lastSeparator = (path: string) => Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));

export function splitPath(path: string): { folder: string; stem: string; extension: string } {
	const cut = lastSeparator(path);
	const folder = path.slice(0, cut + 1);
	const name = path.slice(cut + 1);
	const dot = name.lastIndexOf('.');
	if (dot <= 0) return { folder, stem: name, extension: '' };
	return { folder, stem: name.slice(0, dot), extension: name.slice(dot + 1) };
}

export const fileExtension = (path: string) => splitPath(path).extension.toLowerCase();

export const leafName = (path: string) => path.slice(lastSeparator(path) + 1);

/** a.jpg becomes a_edited.jpg; the chosen format's extension when converting, "png" without one. */
export function copyName(path: string, format?: string): string {
	const { folder, stem, extension } = splitPath(path);
	return `${folder}${stem}_edited.${format || extension || 'png'}`;
}

/** What a save that wrote another file than the one shown says: its name and its folder. */
export function savedElsewhereNotice(sourcePath: string, outputPath: string, asCopy: boolean): { message: string; description: string } | null {
	if (outputPath === sourcePath) return null;
	const { folder } = splitPath(outputPath);
	const name = leafName(outputPath);
	return { message: asCopy ? `Saved a copy as ${name}` : `Saved as ${name}`, description: `In ${folder.length > 1 ? folder.replace(/[\\/]$/, '') : folder}` };
}

/** The file's path with its last extension replaced by the format. */
export function convertedPath(path: string, format: string): string {
	const { folder, stem } = splitPath(path);
	return `${folder}${stem}.${format}`;
}

export type SavePlan =
	| { kind: 'composite'; outputPath: string; crop?: Rect }
	| { kind: 'crop'; outputPath: string; rect: Rect }
	| { kind: 'resize'; outputPath: string; width: number; height: number }
	| { kind: 'convert'; outputPath: string; format: ConvertFormat; quality: number };

export interface SaveInputs {
	path: string;
	tool: EditorTool;
	asCopy: boolean;
	/** The history holds a crop or a rotation. */
	geometryEdited: boolean;
	cropRect?: Rect;
	resize: { width: number; height: number };
	convert: { format: ConvertFormat; quality: number };
}

export function planImageSave(s: SaveInputs): SavePlan | undefined {
	const convertFormat = s.tool === 'convert' ? s.convert.format : undefined;
	const outputPath = s.asCopy ? copyName(s.path, convertFormat) : s.path;
	// The composite is written in the file's own format, so its copy keeps the file's extension.
	if (s.geometryEdited)
		return { kind: 'composite', outputPath: s.asCopy ? copyName(s.path) : s.path, crop: s.tool === 'crop' ? s.cropRect : undefined };
	switch (s.tool) {
		case 'crop':
			return s.cropRect ? { kind: 'crop', outputPath, rect: s.cropRect } : undefined;
		case 'resize':
			return { kind: 'resize', outputPath, width: s.resize.width, height: s.resize.height };
		case 'convert':
			return {
				kind: 'convert',
				outputPath: s.asCopy ? outputPath : convertedPath(s.path, s.convert.format),
				format: s.convert.format,
				quality: s.convert.quality
			};
		case 'annotate':
			return { kind: 'composite', outputPath };
		default:
			return undefined;
	}
}

export interface ConfirmOptions {
	title: string;
	message: string;
	confirmLabel: string;
	danger: boolean;
}

export type Exists = (path: string) => Promise<boolean>;
export type Confirm = (options: ConfirmOptions) => Promise<boolean>;

const samePath = (a: string, b: string) => a === b;

/**
 * A write to any file other than the edited one first asks before replacing what is there.
 * True when the write may go ahead.
 */
export async function confirmReplaceTarget(source: string, target: string, exists: Exists, confirm: Confirm): Promise<boolean> {
	if (samePath(source, target)) return true;
	if (!(await exists(target))) return true;
	const name = leafName(target);
	return confirm({
		title: `Replace ${name}?`,
		message: `${name} already exists in this folder. Replacing it overwrites its contents.`,
		confirmLabel: 'Replace',
		danger: true
	});
}

/** `stat_file_cmd` fails with "File does not exist" for a missing path; other answers count as present. */
export function existsThrough(invoke: <T>(name: string, args?: Record<string, unknown>) => Promise<T>): Exists {
	return async (path) => {
		try {
			await invoke('stat_file_cmd', { path });
			return true;
		} catch (err) {
			return !String(err instanceof Error ? err.message : err).includes('File does not exist');
		}
	};
}

// The core reads a JSON call of at most 16 MiB; a raw body it streams to disk may be far larger.
export const JSON_CALL_LIMIT_BYTES = 16 * 1024 * 1024;
export const STREAMED_CALL_LIMIT_BYTES = 4 * 1024 * 1024 * 1024;
const JSON_ARGUMENTS_ALLOWANCE = 64 * 1024;

/** How the PNG bytes of a composite reach the core: as base64 in JSON while that fits, else streamed. */
export function editedImageTransfer(pngBytes: number): 'json' | 'raw' | 'too-large' {
	if (Math.ceil(pngBytes / 3) * 4 + JSON_ARGUMENTS_ALLOWANCE <= JSON_CALL_LIMIT_BYTES) return 'json';
	return pngBytes <= STREAMED_CALL_LIMIT_BYTES ? 'raw' : 'too-large';
}

export interface EditedImageTarget {
	width: number;
	height: number;
	outputPath: string;
	format: string;
	quality: number;
	/** The picture the edit began from: its metadata and bit depth are kept. */
	sourcePath?: string;
}

export interface EditedImageChannel {
	invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
	invokeRaw(name: string, bytes: ArrayBuffer, headers: Record<string, string>): Promise<unknown>;
	encodePath(path: string): string;
}

const mebibytes = (bytes: number) => `${(bytes / (1024 * 1024)).toFixed(1)} MiB`;

export function base64Of(bytes: Uint8Array): string {
	let text = '';
	const chunk = 0x8000;
	for (let i = 0; i < bytes.length; i += chunk) text += String.fromCharCode(...bytes.subarray(i, i + chunk));
	return btoa(text);
}

/** Sends the composite to `save_edited_image_cmd`; one that cannot be sent fails before anything is written. */
export async function sendEditedImage(png: Blob, target: EditedImageTarget, channel: EditedImageChannel): Promise<void> {
	const transfer = editedImageTransfer(png.size);
	if (transfer === 'too-large') {
		throw new Error(`The edited image is too large to save (${mebibytes(png.size)} of PNG data; at most ${mebibytes(STREAMED_CALL_LIMIT_BYTES)})`);
	}
	const bytes = await png.arrayBuffer();
	if (transfer === 'json') {
		await channel.invoke('save_edited_image_cmd', { imageData: base64Of(new Uint8Array(bytes)), ...target });
		return;
	}
	await channel.invokeRaw('save_edited_image_cmd', bytes, {
		'X-Quorex-Path': channel.encodePath(target.outputPath),
		'X-Quorex-Width': String(target.width),
		'X-Quorex-Height': String(target.height),
		'X-Quorex-Format': target.format,
		'X-Quorex-Quality': String(target.quality),
		...(target.sourcePath === undefined ? {} : { 'X-Quorex-Source-Path': channel.encodePath(target.sourcePath) })
	});
}

export interface ImageSaveHost {
	/** The edited file's path now. */
	path(): string | null;
	invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
	/** Writes the drawn, turned or cut picture of `path` to `outputPath`. */
	composite(path: string, outputPath: string, crop: Rect | undefined): Promise<void>;
	exists: Exists;
	confirm: Confirm;
	relocations: RelocationSignal;
}

/** The file a save read and the plan it wrote. */
export interface ImageSaveWritten {
	path: string;
	plan: SavePlan;
}

async function writePlan(path: string, plan: SavePlan, host: ImageSaveHost): Promise<void> {
	if (plan.kind === 'composite') return host.composite(path, plan.outputPath, plan.crop);
	if (plan.kind === 'crop') {
		const r = plan.rect;
		const rect = { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
		await host.invoke('crop_image_cmd', { path, ...rect, outputPath: plan.outputPath });
	} else if (plan.kind === 'resize') {
		await host.invoke('resize_image_cmd', { path, width: plan.width, height: plan.height, outputPath: plan.outputPath });
	} else {
		await host.invoke('convert_image_cmd', { path, format: plan.format, quality: plan.quality, outputPath: plan.outputPath });
	}
}

/**
 * Writes `first`, the plan for the path the save began at (its target already confirmed). A save
 * refused because the file was renamed meanwhile is planned again for the new name, once the
 * editor hears it; a new target there is confirmed first. Undefined when that was declined.
 */
export async function writeImageSave(first: SavePlan, inputs: Omit<SaveInputs, 'path'>, host: ImageSaveHost): Promise<ImageSaveWritten | undefined> {
	const start = host.path();
	const { value } = await sendAcrossRename({
		path: () => host.path(),
		send: async (path): Promise<ImageSaveWritten | undefined> => {
			const plan = path === start ? first : planImageSave({ ...inputs, path });
			if (!plan) return undefined;
			if (path !== start && !(await confirmReplaceTarget(path, plan.outputPath, host.exists, host.confirm))) return undefined;
			await writePlan(path, plan, host);
			return { path, plan };
		},
		vanished: async (outcome, path) => !outcome.ok && !(await host.exists(path)),
		relocations: host.relocations
	});
	return value;
}
