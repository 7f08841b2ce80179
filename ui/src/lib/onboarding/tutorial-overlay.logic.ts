// How a run's steps become the spotlight cards of the kit's tour.
import type { TourStepDef } from 'brenmoor-ui';
import type { Tutorial, TutorialStep } from './types';

export const isTourSurfaceStep = (step: TutorialStep | undefined): boolean => step?.surface === 'tour';
export const isModalSurfaceStep = (step: TutorialStep | undefined): boolean => step?.surface === 'modal';
export const isWelcomeIntroStep = (tutorial: Tutorial | null | undefined, step: TutorialStep | undefined): boolean =>
	tutorial?.id === 'welcome' && step?.id === 'intro';

export function getTourStepDefs(tutorial: Tutorial): TourStepDef[] {
	return tutorial.steps.filter(isTourSurfaceStep).map((step) => ({
		target: step.target,
		title: step.title,
		description: step.description,
		placement: step.placement,
		...(step.primaryLabel ? { nextButtonText: step.primaryLabel } : {})
	}));
}

/** How many tour steps come before the given step. */
export function tourStepIndexForManagerStep(tutorial: Tutorial, stepIndex: number): number {
	return tutorial.steps.slice(0, Math.max(0, stepIndex)).filter(isTourSurfaceStep).length;
}

/** The confirm button of a step dialog. */
export function stepDialogConfirmLabel(tutorial: Tutorial, stepIndex: number): string {
	if (stepIndex < tutorial.steps.length - 1) return 'Next';
	if (tutorial.nextTutorialId) return tutorial.nextTutorialLabel || 'Next';
	return 'Finish';
}
