#include "hub/TrainingPanel.h"

namespace hero {

void TrainingPanel::SetTrainingInfo() {}
void TrainingPanel::OnTrainingInput() {}
void TrainingPanel::SetTrainingInfoCurrentState() {}
void TrainingPanel::SetTrainingHealthLabel() {}
void TrainingPanel::SetTrainingTargetChange() {}
void TrainingPanel::SetTrainingHealthResetPopup() {}
void TrainingPanel::SetTrainingHealthReset() {}
void TrainingPanel::SetExitTraining() {}

} // namespace hero
