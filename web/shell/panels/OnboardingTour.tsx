// Where the onboarding tour mounts. The tour's steps come with the news panel;
// until then an open request shows nothing, so no login is interrupted.
export interface OnboardingTourProps {
  open: boolean;
  onClose: () => void;
}

export function OnboardingTour(_props: OnboardingTourProps) {
  return null;
}
