// Pointer handling of the divider between two children of a center branch.
import type { Attachment } from 'svelte/attachments';
import { clampCenterRatioToMinimums } from '../center/center-layout.logic';

export interface CenterDividerOptions {
	direction: 'horizontal' | 'vertical';
	firstMinimum: number;
	secondMinimum: number;
	/** The ratio the tree holds now. */
	ratio: () => number;
	onTransientRatio: (ratio: number | null) => void;
	onCommit: (ratio: number) => void;
	requestFrame?: (step: () => void) => number;
	cancelFrame?: (handle: number) => void;
}

const BODY_CLASSES = ['center-divider--dragging', 'no-text-selection'];

export function centerDivider(options: CenterDividerOptions): Attachment<HTMLElement> {
	return (element) => {
		const frame = options.requestFrame ?? ((step: () => void) => requestAnimationFrame(step));
		const cancel = options.cancelFrame ?? ((handle: number) => cancelAnimationFrame(handle));
		const horizontal = options.direction === 'horizontal';
		let pointerId: number | null = null;
		let lastPoint: number | null = null;
		let latestRatio: number | null = null;
		let queued: number | null = null;

		const branchBox = () => (element.parentElement ?? element).getBoundingClientRect();
		const update = () => {
			queued = null;
			if (lastPoint === null) return;
			const box = branchBox();
			const length = horizontal ? box.width : box.height;
			const offset = lastPoint - (horizontal ? box.left : box.top);
			const ratio = clampCenterRatioToMinimums(
				length > 0 ? offset / length : 0.5,
				length,
				options.firstMinimum,
				options.secondMinimum
			);
			latestRatio = ratio;
			options.onTransientRatio(ratio);
		};
		const commit = (ratio: number) => {
			options.onTransientRatio(null);
			if (ratio !== options.ratio()) options.onCommit(ratio);
		};
		const end = () => {
			if (queued !== null) {
				cancel(queued);
				update();
			}
			if (pointerId !== null && element.hasPointerCapture?.(pointerId)) element.releasePointerCapture(pointerId);
			pointerId = null;
			document.body.classList.remove(...BODY_CLASSES);
			const ratio = latestRatio;
			latestRatio = null;
			lastPoint = null;
			if (ratio !== null) commit(ratio);
		};
		const onDown = (event: PointerEvent) => {
			if (event.button !== 0) return;
			event.preventDefault();
			pointerId = event.pointerId;
			element.setPointerCapture?.(event.pointerId);
			document.body.classList.add(...BODY_CLASSES);
			lastPoint = null;
			latestRatio = null;
		};
		const onMove = (event: PointerEvent) => {
			if (event.pointerId !== pointerId) return;
			lastPoint = horizontal ? event.clientX : event.clientY;
			if (queued === null) queued = frame(update);
		};
		const onUp = (event: PointerEvent) => {
			if (event.pointerId === pointerId) end();
		};
		const onDoubleClick = () => {
			const box = branchBox();
			const length = horizontal ? box.width : box.height;
			commit(clampCenterRatioToMinimums(0.5, length, options.firstMinimum, options.secondMinimum));
		};
		element.addEventListener('pointerdown', onDown);
		element.addEventListener('pointermove', onMove);
		element.addEventListener('pointerup', onUp);
		element.addEventListener('pointercancel', onUp);
		element.addEventListener('dblclick', onDoubleClick);
		return () => {
			if (queued !== null) cancel(queued);
			queued = null;
			pointerId = null;
			document.body.classList.remove(...BODY_CLASSES);
			element.removeEventListener('pointerdown', onDown);
			element.removeEventListener('pointermove', onMove);
			element.removeEventListener('pointerup', onUp);
			element.removeEventListener('pointercancel', onUp);
			element.removeEventListener('dblclick', onDoubleClick);
		};
	};
}
